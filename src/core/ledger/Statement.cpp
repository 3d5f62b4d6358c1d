// Statement files read into income entries.
#include "core/ledger/Statement.h"

#include "core/ledger/Sources.h"
#include "core/store/StoreError.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "core/util/mylib.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace Statement {

namespace {

void checkCancel(const std::atomic_bool* cancel)
{
    if (cancel && cancel->load())
        throw Ledger::Cancelled();
}

// The text of bytes and the name of its encoding; raises StoreError when it is neither.
QString decode(const QByteArray& bytes, QString& encoding)
{
    const QString refused = QStringLiteral("无法识别这个文件的编码：它既不是 UTF-8，也不是 GB18030（GBK）。"
                                           "请在表格软件中把它另存为“CSV UTF-8”文件后再导入。");
    if (bytes.contains('\0'))
        throw StoreError(refused);
    QByteArrayView body(bytes);
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom)
        body = body.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        encoding = QStringLiteral("UTF-8");
        return text;
    }
    if (bom)
        throw StoreError(refused);
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) {
        text = gb.decode(body);
        if (!gb.hasError() && !text.contains(QChar::ReplacementCharacter)) {
            encoding = QStringLiteral("GB18030");
            return text;
        }
    }
    throw StoreError(refused);
}

struct Record
{
    QStringList fields;
    int line = 0;
};

// The records of text with separator sep, as RFC 4180 has them: a quoted field may hold the
// separator, doubled quotes and line breaks. Lines that hold nothing are left out.
QList<Record> records(const QString& text, QChar sep, const std::atomic_bool* cancel, qsizetype limit = -1)
{
    QList<Record> out;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    int line = 1;
    int recordLine = 1;
    const qsizetype end = limit < 0 ? text.size() : std::min(limit, text.size());
    const auto endRecord = [&] {
        fields << field;
        field.clear();
        const bool empty =
            std::all_of(fields.cbegin(), fields.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
        if (!empty)
            out.append({fields, recordLine});
        fields.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < end && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == sep) {
            fields << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < end && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            recordLine = line;
            if ((out.size() & 4095) == 0)
                checkCancel(cancel);
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !fields.isEmpty())
        endRecord();
    return out;
}

// The width most records of at least two fields have, and how many have it.
QPair<int, int> modalWidth(const QList<Record>& recs)
{
    QHash<int, int> counts;
    for (const Record& r : recs)
        if (r.fields.size() >= 2)
            ++counts[int(r.fields.size())];
    int width = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() > width)) {
            width = it.key();
            most = it.value();
        }
    return {width, most};
}

QString folded(const QString& s)
{
    return s.trimmed().toLower().remove(QLatin1Char(' '));
}

const QStringList& incomeWords()
{
    static const QStringList words{QStringLiteral("收"),     QStringLiteral("收入"), QStringLiteral("入"),
                                   QStringLiteral("入账"),   QStringLiteral("进"),   QStringLiteral("credit"),
                                   QStringLiteral("cr"),     QStringLiteral("in"),   QStringLiteral("income"),
                                   QStringLiteral("deposit")};
    return words;
}

const QStringList& spendingWords()
{
    static const QStringList words{QStringLiteral("支"),   QStringLiteral("支出"),    QStringLiteral("出"),
                                   QStringLiteral("出账"), QStringLiteral("debit"),   QStringLiteral("dr"),
                                   QStringLiteral("out"),  QStringLiteral("expense"), QStringLiteral("withdrawal")};
    return words;
}

bool headerHas(const QString& name, const QStringList& words)
{
    const QString n = folded(name);
    return std::any_of(words.cbegin(), words.cend(), [&n](const QString& w) { return n.contains(w); });
}

} // namespace

Table read(const QByteArray& bytes, const std::atomic_bool* cancel)
{
    Table table;
    const QString text = decode(bytes, table.encoding);
    // The separator that gives the most records of one width over the first lines.
    int bestScore = 0;
    for (const QChar sep : {QLatin1Char('\t'), QLatin1Char(','), QLatin1Char(';')}) {
        const QPair<int, int> m = modalWidth(records(text, sep, cancel, 64 * 1024));
        if (m.second > bestScore) {
            bestScore = m.second;
            table.separator = sep;
        }
    }
    if (bestScore < 1)
        throw StoreError(QStringLiteral("文件中没有找到表格：每行应有用逗号、制表符或分号隔开的几列。"));
    const QList<Record> all = records(text, table.separator, cancel);
    const int width = modalWidth(all).first;
    // The table: the longest run of records of that width; what comes before (account information)
    // and after (totals) is not part of it.
    qsizetype bestStart = 0;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < all.size();) {
        if (all[i].fields.size() != width) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < all.size() && all[j].fields.size() == width)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    qsizetype first = bestStart;
    // A first record with no date in it is the header.
    const QStringList& top = all[bestStart].fields;
    const bool header = std::none_of(top.cbegin(), top.cend(), [](const QString& f) { return parseDate(f).isValid(); });
    if (header) {
        for (const QString& name : top)
            table.header << name.trimmed();
        ++first;
    } else {
        table.header = QStringList(width, QString());
    }
    for (qsizetype i = first; i < bestStart + bestLength; ++i) {
        table.rows << all[i].fields;
        table.lines << all[i].line;
    }
    return table;
}

Columns guess(const Table& table)
{
    Columns c;
    const int width = int(table.header.size());
    QSet<int> taken;
    const auto byHeader = [&](const QStringList& words) {
        for (int i = 0; i < width; ++i)
            if (!taken.contains(i) && headerHas(table.header[i], words)) {
                taken.insert(i);
                return i;
            }
        return -1;
    };
    c.direction = byHeader({QStringLiteral("收/支"), QStringLiteral("收支"), QStringLiteral("方向"),
                            QStringLiteral("类型"), QStringLiteral("direction"), QStringLiteral("type"),
                            QStringLiteral("credit/debit"), QStringLiteral("dr/cr")});
    c.date = byHeader({QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("date"), QStringLiteral("time")});
    c.amount =
        byHeader({QStringLiteral("金额"), QStringLiteral("收入"), QStringLiteral("数额"), QStringLiteral("amount"),
                  QStringLiteral("income"), QStringLiteral("sum"), QStringLiteral("value")});
    c.source = byHeader({QStringLiteral("来源"), QStringLiteral("对方"), QStringLiteral("商户"), QStringLiteral("网站"),
                         QStringLiteral("项目"), QStringLiteral("平台"), QStringLiteral("source"),
                         QStringLiteral("payer"), QStringLiteral("from"), QStringLiteral("merchant")});
    c.note = byHeader({QStringLiteral("备注"), QStringLiteral("说明"), QStringLiteral("摘要"), QStringLiteral("附言"),
                       QStringLiteral("note"), QStringLiteral("memo"), QStringLiteral("remark"),
                       QStringLiteral("comment"), QStringLiteral("description")});
    // What the header does not say, the values of the first rows do.
    const int sample = int(std::min<qsizetype>(table.rows.size(), 20));
    const auto mostly = [&](const std::function<bool(const QString&)>& fits) {
        int best = -1;
        int bestCount = 0;
        for (int i = 0; i < width; ++i) {
            if (taken.contains(i))
                continue;
            int count = 0;
            for (int r = 0; r < sample; ++r)
                count += fits(table.rows[r].value(i)) ? 1 : 0;
            if (count > bestCount && count * 2 > sample) {
                best = i;
                bestCount = count;
            }
        }
        if (best >= 0)
            taken.insert(best);
        return best;
    };
    if (c.date < 0)
        c.date = mostly([](const QString& v) { return parseDate(v).isValid(); });
    if (c.direction < 0)
        c.direction = mostly(
            [](const QString& v) { return incomeWords().contains(folded(v)) || spendingWords().contains(folded(v)); });
    if (c.amount < 0)
        c.amount = mostly([](const QString& v) { return parseAmount(v).has_value(); });
    const auto text = [](const QString& v) {
        return !v.trimmed().isEmpty() && !parseAmount(v) && !parseDate(v).isValid();
    };
    if (c.source < 0)
        c.source = mostly(text);
    if (c.note < 0)
        c.note = mostly(text);
    return c;
}

QDate parseDate(const QString& raw, DayOrder order)
{
    static const QRegularExpression yearFirst(
        QStringLiteral("^(\\d{4})(?:[-/.](\\d{1,2})[-/.](\\d{1,2})|年(\\d{1,2})月(\\d{1,2})日?|(\\d{2})(\\d{2}))"
                       "(?:(?:[ T]+)\\d{1,2}[:：]\\d{2}(?:[:：]\\d{2}(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?)?$"));
    static const QRegularExpression yearLast(
        QStringLiteral("^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{4})(?:(?:[ T]+)\\d{1,2}:\\d{2}(?::\\d{2})?)?$"));
    const QString text = raw.trimmed();
    if (const QRegularExpressionMatch m = yearFirst.match(text); m.hasMatch()) {
        const int year = m.captured(1).toInt();
        for (int g : {2, 4, 6})
            if (!m.captured(g).isEmpty())
                return QDate(year, m.captured(g).toInt(), m.captured(g + 1).toInt());
    }
    if (const QRegularExpressionMatch m = yearLast.match(text); m.hasMatch()) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        return order == DayOrder::DayFirst ? QDate(m.captured(3).toInt(), b, a) : QDate(m.captured(3).toInt(), a, b);
    }
    return QDate();
}

std::optional<qint64> parseAmount(const QString& raw)
{
    static const QRegularExpression spaces(QStringLiteral("[\\s\\x{00A0}\\x{3000}]"));
    static const QRegularExpression codes(QStringLiteral("^(RMB|CNY|USD)|(RMB|CNY|USD)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression signs(QStringLiteral("[¥￥$元]"));
    QString t = raw.trimmed();
    t.remove(spaces);
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    t.remove(codes);
    t.remove(signs);
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212))) {
        negative = !negative;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1);
    }
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d+)?$"));
    if (grouped.match(t).hasMatch())
        t.remove(QLatin1Char(','));
    static const QRegularExpression plain(QStringLiteral("^\\d+(?:\\.\\d+)?$"));
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    const std::optional<qint64> scaled = Money::fromText(t);
    if (!scaled)
        return std::nullopt;
    return negative ? -*scaled : *scaled;
}

QList<Row> interpret(const Table& table, const Columns& columns, DayOrder order, const QString& source,
                     const QList<Entry>& stored, const std::atomic_bool* cancel)
{
    const auto keyOf = [](const Entry& e) {
        return Dates::toText(e.fda) + QLatin1Char('\x1f') + QString::number(e.fm) + QLatin1Char('\x1f') +
               Tmylib::title(e.fin) + QLatin1Char('\x1f') + Tmylib::note(e.dem);
    };
    QSet<QString> inStore;
    for (const Entry& e : stored)
        inStore.insert(keyOf(e));
    QHash<QString, int> inFile;
    QList<Row> rows;
    rows.reserve(table.rows.size());
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        if ((i & 4095) == 0)
            checkCancel(cancel);
        const QStringList& f = table.rows[i];
        Row row;
        row.line = table.lines.value(i);
        const auto skip = [&row](Row::Kind kind, const QString& why) {
            row.kind = kind;
            row.reason = why;
        };
        const QString dateText = f.value(columns.date).trimmed();
        const QString amountText = f.value(columns.amount).trimmed();
        row.dateText = dateText;
        row.amountText = amountText;
        const QDate day = columns.date < 0 ? QDate() : parseDate(dateText, order);
        const std::optional<qint64> amount = columns.amount < 0 ? std::nullopt : parseAmount(amountText);
        const QString direction = columns.direction < 0 ? QString() : folded(f.value(columns.direction));
        const QString name = Tmylib::title(columns.source < 0 ? source : f.value(columns.source));
        row.entry =
            Entry{0, name, amount.value_or(0), day, columns.note < 0 ? QString() : Tmylib::note(f.value(columns.note))};
        if (!day.isValid()) {
            skip(Row::Unreadable, QStringLiteral("无法识别的日期：“%1”").arg(dateText));
        } else if (!amount) {
            skip(Row::Unreadable, QStringLiteral("无法识别的金额：“%1”").arg(amountText));
        } else if (!direction.isEmpty() && spendingWords().contains(direction)) {
            skip(Row::Spending,
                 QStringLiteral("支出（收支为“%1”），不是收入").arg(f.value(columns.direction).trimmed()));
        } else if (!direction.isEmpty() && !incomeWords().contains(direction)) {
            skip(Row::Unreadable, QStringLiteral("无法识别收支方向：“%1”").arg(f.value(columns.direction).trimmed()));
        } else if (*amount < 0) {
            skip(Row::Spending, QStringLiteral("支出（金额为负数），不是收入"));
        } else if (name.isEmpty()) {
            skip(Row::Unreadable, QStringLiteral("没有收入来源"));
        } else if (name.size() > Sources::kMaxName) {
            skip(Row::Unreadable, QStringLiteral("收入来源名称超过%1个字符").arg(Sources::kMaxName));
        } else {
            const QString key = keyOf(row.entry);
            if (inStore.contains(key)) {
                skip(Row::Duplicate, QStringLiteral("与已有的记录相同"));
            } else if (const auto earlier = inFile.constFind(key); earlier != inFile.cend()) {
                skip(Row::Duplicate, QStringLiteral("与文件第 %1 行相同").arg(earlier.value()));
            } else {
                row.kind = Row::Income;
                row.chosen = true;
                inFile.insert(key, row.line);
            }
        }
        rows << row;
    }
    return rows;
}

} // namespace Statement
