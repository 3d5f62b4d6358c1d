// Statement files read into income entries.
#include "core/ledger/Statement.h"

#include "core/ledger/Sheets.h"
#include "core/ledger/Sources.h"
#include "core/store/StoreError.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "core/util/mylib.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QString problem; // why the record cannot be read as one: an unterminated quote, a field too long
};

// The records of text with separator sep, as RFC 4180 has them: a quoted field may hold the
// separator, doubled quotes and line breaks. Lines that hold nothing are left out. A quote that does
// not end (before the text ends, or within kMaxField characters) makes its line a record of its own
// with that problem, and reading goes on at the next line: it never swallows what follows. A field
// longer than kMaxField is kept to that length, with the problem said.
QList<Record> records(const QString& text, QChar sep, const std::atomic_bool* cancel, qsizetype limit = -1)
{
    QList<Record> out;
    QStringList fields;
    QString field;
    QString problem;
    bool quoted = false;
    bool wasQuoted = false;
    qsizetype quoteAt = 0;
    int quoteLine = 1;
    int line = 1;
    int recordLine = 1;
    const qsizetype end = limit < 0 ? text.size() : std::min(limit, text.size());
    const auto endRecord = [&] {
        fields << field;
        field.clear();
        const bool empty =
            std::all_of(fields.cbegin(), fields.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
        if (!empty || !problem.isEmpty())
            out.append({fields, recordLine, problem});
        fields.clear();
        problem.clear();
        wasQuoted = false;
    };
    const auto tooLong = [&] {
        if (field.size() < kMaxField)
            return false;
        if (problem.isEmpty())
            problem = QStringLiteral("第 %1 行有超过 %2 个字符的字段").arg(recordLine).arg(kMaxField);
        return true;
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
                continue;
            }
            if (field.size() < kMaxField && i + 1 < end) {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
                continue;
            }
            // The quote does not end: its line alone is the record, and reading goes on after it.
            const qsizetype next = text.indexOf(QLatin1Char('\n'), quoteAt);
            const qsizetype stop = next < 0 ? end : qMin(next, end);
            fields.clear();
            field = text.mid(quoteAt, qMin<qsizetype>(200, stop - quoteAt));
            problem = QStringLiteral("第 %1 行的引号没有结束").arg(quoteLine);
            quoted = false;
            line = quoteLine;
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = true;
            wasQuoted = true;
            quoteAt = i;
            quoteLine = line;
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
        } else if (!tooLong()) {
            field += c;
        }
    }
    if (!field.isEmpty() || !fields.isEmpty() || !problem.isEmpty())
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

// What a statement says of money that is neither income nor spending (a transfer between one's own
// accounts, a refund kept apart).
const QStringList& neutralWords()
{
    static const QStringList words{QStringLiteral("其他"), QStringLiteral("不计收支"), QStringLiteral("中性")};
    return words;
}

bool headerHas(const QString& name, const QStringList& words)
{
    const QString n = folded(name);
    return std::any_of(words.cbegin(), words.cend(), [&n](const QString& w) { return n.contains(w); });
}

} // namespace

namespace {

bool hasDate(const QStringList& fields)
{
    return std::any_of(fields.cbegin(), fields.cend(), [](const QString& f) { return parseDate(f).isValid(); });
}

// Whether a record names a total (合计, 总计, total, …).
bool isTotalLine(const QStringList& fields)
{
    static const QStringList words{QStringLiteral("合计"), QStringLiteral("总计"), QStringLiteral("总额"),
                                   QStringLiteral("汇总"), QStringLiteral("total")};
    return std::any_of(fields.cbegin(), fields.cend(), [](const QString& v) { return headerHas(v, words); });
}

// The statement's own total among the records after the table: the first line naming a total.
QString totalAfter(const Table& t)
{
    for (qsizetype i = t.lastAt + 1; i < t.records.size(); ++i)
        if (isTotalLine(t.records[i]))
            return t.records[i].join(QLatin1Char(' ')).simplified().left(200);
    return QString();
}

// The rows of t between its bounds.
void fillRows(Table& t)
{
    t.rows.clear();
    t.lines.clear();
    t.problems.clear();
    for (qsizetype i = t.firstAt; i <= t.lastAt && i < t.records.size(); ++i) {
        t.rows << t.records[i];
        t.lines << t.recordLines[i];
        t.problems << t.recordProblems[i];
    }
    t.total = totalAfter(t);
}

} // namespace

namespace {
Table tableOf(const QList<Record>& all, Table table);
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
    return tableOf(records(text, table.separator, cancel), std::move(table));
}

namespace {

Table tableOf(const QList<Record>& all, Table table)
{
    for (const Record& r : all) {
        table.records << r.fields;
        table.recordLines << r.line;
        table.recordProblems << r.problem;
    }
    const int width = modalWidth(all).first;
    // The table runs from the first record of its width to the last one, whatever lies between
    // (a row with a field too many or too few is the table's too, and said to be unreadable); after
    // it, rows with a date in them still belong to it (a short last row), totals do not.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].fields.size() == width) {
            if (first < 0)
                first = i;
            last = i;
        }
    for (qsizetype i = all.size() - 1; i > last; --i)
        if (hasDate(all[i].fields)) {
            last = i;
            break;
        }
    // A totals line of the table's width at its end is after it.
    while (last > first && !hasDate(all[last].fields) && isTotalLine(all[last].fields))
        --last;
    if (first < 0)
        throw StoreError(QStringLiteral("文件中没有找到表格：每行应有用逗号、制表符或分号隔开的几列。"));
    // A first record with no date in it is the header.
    if (!hasDate(all[first].fields)) {
        table.headerAt = first;
        for (const QString& name : all[first].fields)
            table.header << name.trimmed();
        ++first;
    } else {
        table.header = QStringList(width, QString());
    }
    table.firstAt = first;
    table.lastAt = last;
    fillRows(table);
    return table;
}

} // namespace

Table readFile(const QString& path, const std::atomic_bool* cancel)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened without waiting: a pipe chosen by mistake would otherwise hold the reading forever.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(Tmylib::systemError(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw StoreError(QStringLiteral("它不是普通文件（也许是文件夹、设备或管道），不能当作明细导入。"));
    }
    if (info.st_size > kMaxFileBytes) {
        ::close(fd);
        throw StoreError(QStringLiteral("文件有 %1 MB，超过了明细文件的上限 %2 MB。请在表格软件中把它分成几个文件再导入。")
                             .arg(info.st_size / (1024 * 1024))
                             .arg(kMaxFileBytes / (1024 * 1024)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw StoreError(file.errorString());
    // A workbook is read through the descriptor that was checked.
    if (const int kind = Sheets::kindOf(file.peek(8)); kind >= 0) {
        Table table;
        QList<QStringList> rows;
        QList<int> lines;
        QString sheet;
        Sheets::read(QStringLiteral("/proc/self/fd/%1").arg(file.handle()), Sheets::Kind(kind), rows, lines, sheet,
                     cancel);
        table.encoding = kind == Sheets::Xlsx ? QStringLiteral("Excel 工作簿") : QStringLiteral("Excel 97-2003 工作簿");
        table.sheet = sheet;
        QList<Record> all;
        all.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Record r{rows[i], lines[i], QString()};
            for (QString& field : r.fields)
                if (field.size() > kMaxField) {
                    field.truncate(kMaxField);
                    r.problem = QStringLiteral("第 %1 行有超过 %2 个字符的单元格").arg(r.line).arg(kMaxField);
                }
            all << r;
        }
        if (all.isEmpty())
            throw StoreError(QStringLiteral("工作表“%1”是空的。").arg(sheet));
        // A worksheet leaves out the empty cells at a row's end, where a CSV file keeps its commas:
        // a row of several cells is as wide as most such rows are.
        for (Record& r : all)
            while (!r.fields.isEmpty() && r.fields.last().trimmed().isEmpty())
                r.fields.removeLast();
        const int width = modalWidth(all).first;
        for (Record& r : all)
            while (r.fields.size() >= 2 && r.fields.size() < width)
                r.fields << QString();
        return tableOf(all, std::move(table));
    }
    // Read no more than the size it had: a file that grows meanwhile is read as it was.
    const QByteArray bytes = file.read(info.st_size);
    checkCancel(cancel);
    return read(bytes, cancel);
}

void setBounds(Table& table, int firstLine, int lastLine)
{
    qsizetype first = 0;
    while (first < table.records.size() && table.recordLines[first] < firstLine)
        ++first;
    qsizetype last = table.records.size() - 1;
    while (last >= 0 && table.recordLines[last] > lastLine)
        --last;
    if (first == table.headerAt)
        ++first;
    table.firstAt = first;
    table.lastAt = last;
    fillRows(table);
}

Columns guess(const Table& table)
{
    Columns c;
    const int width = int(table.header.size());
    QSet<int> taken;
    // The first column whose header holds one of words, the words tried in their order.
    const auto byHeader = [&](const QStringList& words) {
        for (const QString& word : words)
            for (int i = 0; i < width; ++i)
                if (!taken.contains(i) && headerHas(table.header[i], {word})) {
                    taken.insert(i);
                    return i;
                }
        return -1;
    };
    // The column most of whose values in the first rows fit, when more than half do.
    const int sample = int(std::min<qsizetype>(table.rows.size(), 20));
    const auto mostly = [&](const std::function<bool(const QString&)>& fits) {
        int best = -1;
        int bestCount = 0;
        for (int i = 0; i < width; ++i) {
            if (taken.contains(i))
                continue;
            int count = 0;
            int filled = 0;
            for (int r = 0; r < sample; ++r) {
                const QString v = table.rows[r].value(i);
                filled += isBlank(v) ? 0 : 1;
                count += fits(v) ? 1 : 0;
            }
            if (count > bestCount && count * 2 > qMax(filled, 1)) {
                best = i;
                bestCount = count;
            }
        }
        if (best >= 0)
            taken.insert(best);
        return best;
    };
    const auto isDirection = [](const QString& v) {
        const QString f = folded(v);
        return incomeWords().contains(f) || spendingWords().contains(f) || neutralWords().contains(f);
    };
    // The direction of the money: a column whose values say it (收入/支出, credit/debit), before a
    // header that only may ("交易类型" holds the kind of payment, not its direction).
    c.direction = byHeader({QStringLiteral("收/支"), QStringLiteral("收支"), QStringLiteral("方向"),
                            QStringLiteral("credit/debit"), QStringLiteral("dr/cr"), QStringLiteral("direction")});
    if (c.direction < 0)
        c.direction = mostly(isDirection);
    if (c.direction < 0)
        c.direction = byHeader({QStringLiteral("类型"), QStringLiteral("type")});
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
    const auto anAmount = [](const QString& v) {
        return parseAmount(v, NumberForm::PointDecimals).has_value() ||
               parseAmount(v, NumberForm::CommaDecimals).has_value();
    };
    // What the header does not say, the values of the first rows do. An amount written with
    // decimals or separators is never taken for a date.
    if (c.date < 0)
        c.date = mostly([&](const QString& v) {
            return parseDate(v).isValid() && !(anAmount(v) && v.contains(QRegularExpression(QStringLiteral("[.,]\\d{1,2}$"))));
        });
    if (c.amount < 0)
        c.amount = mostly(anAmount);
    const auto text = [&](const QString& v) { return !isBlank(v) && !anAmount(v) && !parseDate(v).isValid(); };
    if (c.source < 0)
        c.source = mostly(text);
    if (c.note < 0)
        c.note = mostly(text);
    return c;
}

NumberForm guessNumberForm(const Table& table, int column)
{
    static const QRegularExpression comma(
        QStringLiteral("^\\d{1,3}(?:[. \\x{00A0}]\\d{3})+(?:,\\d+)?$|^\\d+,\\d{1,2}$"));
    static const QRegularExpression point(QStringLiteral("^\\d{1,3}(?:[, \\x{00A0}]\\d{3})+(?:\\.\\d+)?$|^\\d+\\.\\d+$"));
    static const QRegularExpression noise(QStringLiteral("[^\\d.,  \\x{00A0}]"));
    int commas = 0;
    int points = 0;
    const int sample = int(std::min<qsizetype>(table.rows.size(), 200));
    for (int r = 0; r < sample; ++r) {
        const QString v = table.rows[r].value(column).trimmed().remove(noise);
        commas += comma.match(v).hasMatch() ? 1 : 0;
        points += point.match(v).hasMatch() ? 1 : 0;
    }
    return commas > points ? NumberForm::CommaDecimals : NumberForm::PointDecimals;
}

bool isBlank(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("/") || t == QLatin1String("-") || t == QStringLiteral("—") ||
           t == QStringLiteral("——") || t == QLatin1String("--");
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

std::optional<qint64> parseAmount(const QString& raw, NumberForm form)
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
    } else if (t.endsWith(QLatin1Char('-')) || t.endsWith(QChar(0x2212))) {
        // A bank's trailing minus: "12.00-".
        negative = !negative;
        t.chop(1);
    }
    // The digits in the point form: thousands separators taken out, the decimal mark a point.
    const QChar group = form == NumberForm::PointDecimals ? QLatin1Char(',') : QLatin1Char('.');
    const QChar decimal = form == NumberForm::PointDecimals ? QLatin1Char('.') : QLatin1Char(',');
    static const QRegularExpression groupedPoint(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d+)?$"));
    static const QRegularExpression groupedComma(QStringLiteral("^\\d{1,3}(\\.\\d{3})+(,\\d+)?$"));
    if ((form == NumberForm::PointDecimals ? groupedPoint : groupedComma).match(t).hasMatch())
        t.remove(group);
    if (t.contains(group))
        return std::nullopt;
    t.replace(decimal, QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^\\d+(?:\\.\\d+)?$"));
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    const std::optional<qint64> scaled = Money::fromText(t);
    if (!scaled)
        return std::nullopt;
    return negative ? -*scaled : *scaled;
}

namespace {
// What makes two entries the same for the duplicate check.
QString keyOf(const Entry& e)
{
    return Dates::toText(e.fda) + QLatin1Char('\x1f') + QString::number(e.fm) + QLatin1Char('\x1f') +
           Tmylib::title(e.fin) + QLatin1Char('\x1f') + Tmylib::note(e.dem);
}

QString fieldText(const QStringList& f, int column)
{
    if (column < 0)
        return QString();
    const QString v = f.value(column);
    return isBlank(v) ? QString() : v;
}
} // namespace

QList<Row> interpret(const Table& table, const Reading& reading, const std::atomic_bool* cancel)
{
    const Columns& columns = reading.columns;
    const int width = int(table.header.size());
    QHash<QString, int> inFile;
    QList<Row> rows;
    rows.reserve(table.records.size());
    // The lines before and after the table, as the file has them.
    const auto outside = [&](qsizetype at, const QString& where) {
        Row row;
        row.kind = Row::Outside;
        row.line = table.recordLines[at];
        row.reason = where;
        row.entry.dem = table.records[at].join(QStringLiteral(" | ")).simplified().left(200);
        rows << row;
    };
    for (qsizetype i = 0; i < table.firstAt && i < table.records.size(); ++i)
        outside(i, i == table.headerAt ? QStringLiteral("表头") : QStringLiteral("表格之前的内容，不导入"));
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
        const QString dateText = f.value(columns.date).trimmed().left(100);
        const QString amountText = f.value(columns.amount).trimmed().left(100);
        row.dateText = dateText;
        row.amountText = amountText;
        const QString problem = table.problems.value(i);
        if (!problem.isEmpty()) {
            skip(Row::Unreadable, problem);
            row.entry.dem = f.join(QStringLiteral(" | ")).simplified().left(200);
            rows << row;
            continue;
        }
        if (f.size() != width) {
            skip(Row::Unreadable, QStringLiteral("这一行有 %1 列，表格有 %2 列（也许某个字段里有没加引号的分隔符）")
                                      .arg(f.size())
                                      .arg(width));
            row.entry.dem = f.join(QStringLiteral(" | ")).simplified().left(200);
            rows << row;
            continue;
        }
        const QDate day = columns.date < 0 ? QDate() : parseDate(dateText, reading.order);
        const std::optional<qint64> amount =
            columns.amount < 0 ? std::nullopt : parseAmount(amountText, reading.form);
        const QString direction = folded(fieldText(f, columns.direction));
        const QString name = Tmylib::title(columns.source < 0 ? reading.source : fieldText(f, columns.source));
        row.entry = Entry{0, name, amount.value_or(0), day, Tmylib::note(fieldText(f, columns.note))};
        if (!day.isValid()) {
            skip(Row::Unreadable, QStringLiteral("无法识别的日期：“%1”").arg(dateText));
        } else if (!amount) {
            skip(Row::Unreadable, QStringLiteral("无法识别的金额：“%1”").arg(amountText));
        } else if (columns.direction >= 0 && direction.isEmpty()) {
            skip(Row::Spending, QStringLiteral("没有写明收支（“%1”），不是收入").arg(f.value(columns.direction).trimmed()));
        } else if (!direction.isEmpty() && spendingWords().contains(direction)) {
            skip(Row::Spending,
                 QStringLiteral("支出（收支为“%1”），不是收入").arg(f.value(columns.direction).trimmed()));
        } else if (!direction.isEmpty() && neutralWords().contains(direction)) {
            skip(Row::Spending, QStringLiteral("不计收支（收支为“%1”），不是收入").arg(f.value(columns.direction).trimmed()));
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
            if (const auto earlier = inFile.constFind(key); earlier != inFile.cend()) {
                skip(Row::Duplicate, QStringLiteral("与文件第 %1 行相同").arg(earlier.value()));
            } else {
                row.kind = Row::Income;
                row.chosen = true;
                inFile.insert(key, row.line);
            }
        }
        rows << row;
    }
    for (qsizetype i = qMax<qsizetype>(table.lastAt + 1, table.firstAt); i < table.records.size(); ++i)
        outside(i, QStringLiteral("表格之后的内容，不导入"));
    return rows;
}

QPair<QDate, QDate> daysOf(const QList<Row>& rows)
{
    QDate first;
    QDate last;
    for (const Row& r : rows) {
        if (r.kind != Row::Income && r.kind != Row::Duplicate)
            continue;
        if (!first.isValid() || r.entry.fda < first)
            first = r.entry.fda;
        if (!last.isValid() || r.entry.fda > last)
            last = r.entry.fda;
    }
    return {first, last};
}

void markStored(QList<Row>& rows, const QList<Entry>& stored)
{
    QSet<QString> inStore;
    for (const Entry& e : stored)
        inStore.insert(keyOf(e));
    if (inStore.isEmpty())
        return;
    for (Row& r : rows)
        if (r.kind == Row::Income && inStore.contains(keyOf(r.entry))) {
            r.kind = Row::Duplicate;
            r.chosen = false;
            r.reason = QStringLiteral("与已有的记录相同");
        }
}

} // namespace Statement
