// Statement files read into income entries.
#include "core/ledger/Statement.h"

#include "core/util/CleanText.h"
#include "core/util/SystemError.h"
#include "core/modules/sheets/Sheets.h"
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
#include <cstring>
#include <limits>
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

const QString& refusedEncoding()
{
    static const QString text = QStringLiteral("无法识别这个文件的编码：它既不是 UTF-8，也不是 GB18030（GBK）。"
                                               "请在表格软件中把它另存为“CSV UTF-8”文件后再导入。");
    return text;
}

// The text of bytes in UTF-8 and the name of its encoding; raises StoreError when it is neither.
// Checked and converted a piece at a time, so that a long file is never held as a whole a second
// time in another form.
QByteArray toUtf8(QByteArray bytes, QString& encoding, const std::atomic_bool* cancel)
{
    if (bytes.contains('\0'))
        throw StoreError(refusedEncoding());
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes.remove(0, 3);
    constexpr qsizetype piece = 1 << 20;
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        for (qsizetype at = 0; at < bytes.size() && !utf8.hasError(); at += piece) {
            checkCancel(cancel);
            (void)QString(utf8.decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))));
        }
        (void)QString(utf8.decode(QByteArrayView()));
        if (!utf8.hasError()) {
            encoding = QStringLiteral("UTF-8");
            return bytes;
        }
    }
    if (bom)
        throw StoreError(refusedEncoding());
    QStringDecoder gb("GB18030");
    if (!gb.isValid())
        throw StoreError(refusedEncoding());
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (qsizetype at = 0; at <= bytes.size(); at += piece) {
        checkCancel(cancel);
        const QString text = at < bytes.size()
                                 ? QString(gb.decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))))
                                 : QString(gb.decode(QByteArrayView()));
        if (gb.hasError() || text.contains(QChar::ReplacementCharacter))
            throw StoreError(refusedEncoding());
        out += text.toUtf8();
    }
    encoding = QStringLiteral("GB18030");
    return out;
}

bool isSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
}

} // namespace

// Records made a field at a time.
class RecordsBuilder
{
public:
    Records out;

    explicit RecordsBuilder(qsizetype textBytes = 0, qsizetype fields = 0, qsizetype records = 0)
    {
        out.m_text.reserve(textBytes);
        out.m_starts.reserve(size_t(fields) + 1);
        out.m_recs.reserve(size_t(records));
    }
    void beginRecord(int line)
    {
        m_rec = {quint32(out.m_starts.size()), quint32(line), 0, Records::None};
        m_recText = out.m_text.size();
        m_content = false;
        m_wide = false;
        beginField();
    }
    void beginField()
    {
        if (m_rec.width >= quint32(kMaxFields)) {
            m_wide = true;
            problem(Records::TooManyFields);
            return;
        }
        checkRoom(0);
        out.m_starts.push_back(quint32(out.m_text.size()));
        ++m_rec.width;
        m_chars = 0;
        m_blank = true;
        m_leadKept = true;
    }
    // Whether the field's text so far is all spaces (a quote may then begin it).
    bool fieldBlank() const { return m_blank; }
    bool fieldFull() const { return m_chars >= kMaxField; }
    // Empties the field begun.
    void clearField()
    {
        if (m_wide)
            return;
        out.m_text.truncate(out.m_starts.back());
        m_chars = 0;
        m_blank = true;
    }
    // Adds a byte of UTF-8 to the field; a character beyond kMaxField is left out, and the record
    // said to hold a field too long. False when the byte was left out.
    bool add(char c, Records::Problem whenLong = Records::FieldTooLong)
    {
        if (m_wide)
            return true;
        if (isContinuation(c)) {
            if (!m_leadKept)
                return false;
        } else {
            m_leadKept = m_chars < kMaxField;
            if (!m_leadKept) {
                problem(whenLong);
                return false;
            }
            m_chars += uchar(c) >= 0xF0 ? 2 : 1;
        }
        out.m_text.append(c);
        if (!isSpaceByte(c)) {
            m_blank = false;
            m_content = true;
        }
        return true;
    }
    void addText(const QString& text, Records::Problem whenLong)
    {
        const QByteArray utf8 = text.toUtf8();
        for (const char c : utf8)
            add(c, whenLong);
    }
    // The record begun becomes one field of text with the problem said.
    void replaceRecord(QByteArrayView text, Records::Problem why, int line)
    {
        out.m_text.truncate(m_recText);
        out.m_starts.resize(m_rec.first);
        m_rec.width = 0;
        m_rec.problem = Records::None;
        m_rec.line = quint32(line);
        m_wide = false;
        beginField();
        out.m_text.append(QString::fromUtf8(text).left(200).toUtf8());
        m_content = true;
        problem(why);
    }
    void problem(Records::Problem why)
    {
        if (m_rec.problem == Records::None)
            m_rec.problem = why;
    }
    // Ends the record begun; a record that holds nothing but spaces (and has no problem) is left out.
    void endRecord()
    {
        if (!m_content && m_rec.problem == Records::None && !spacesOnly())
            m_content = true;
        if (!m_content && m_rec.problem == Records::None) {
            out.m_text.truncate(m_recText);
            out.m_starts.resize(m_rec.first);
            return;
        }
        out.m_recs.push_back(m_rec);
    }
    Records finish()
    {
        checkRoom(0);
        out.m_starts.push_back(quint32(out.m_text.size()));
        return std::move(out);
    }

private:
    // Whether the record's bytes, some of them beyond ASCII, are all white space.
    bool spacesOnly() const
    {
        return QString::fromUtf8(QByteArrayView(out.m_text).sliced(m_recText)).trimmed().isEmpty();
    }
    void checkRoom(qsizetype more) const
    {
        if (out.m_text.size() + more >= std::numeric_limits<quint32>::max())
            throw StoreError(QStringLiteral("文件中的文字太多，不能当作明细导入。"));
    }

    Records::Rec m_rec;
    qsizetype m_recText = 0;
    int m_chars = 0;
    bool m_blank = true;
    bool m_content = false;
    bool m_leadKept = true;
    bool m_wide = false;
};

QString Records::field(qsizetype i, int column) const
{
    const Rec& r = m_recs[size_t(i)];
    if (column < 0 || quint32(column) >= r.width)
        return QString();
    const size_t k = r.first + size_t(column);
    return QString::fromUtf8(QByteArrayView(m_text).sliced(m_starts[k], m_starts[k + 1] - m_starts[k]));
}

QStringList Records::fields(qsizetype i) const
{
    QStringList out;
    const int w = width(i);
    out.reserve(w);
    for (int c = 0; c < w; ++c)
        out << field(i, c);
    return out;
}

QString Records::glance(qsizetype i) const
{
    // The line's words: its empty fields (a spreadsheet pads every line to the table's width) say
    // nothing.
    QString out;
    const int w = width(i);
    for (int c = 0; c < w && out.size() < 400; ++c) {
        const QString text = field(i, c).left(400).simplified();
        if (text.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QStringLiteral(" | ");
        out += text;
    }
    return out.left(200);
}

QString Records::problem(qsizetype i) const
{
    switch (problemOf(i)) {
    case None:
        return QString();
    case Unterminated:
        return QStringLiteral("第 %1 行的引号没有结束").arg(line(i));
    case FieldTooLong:
        return QStringLiteral("第 %1 行有超过 %2 个字符的字段").arg(line(i)).arg(kMaxField);
    case CellTooLong:
        return QStringLiteral("第 %1 行有超过 %2 个字符的单元格").arg(line(i)).arg(kMaxField);
    case TooManyFields:
        return QStringLiteral("第 %1 行有超过 %2 列").arg(line(i)).arg(kMaxFields);
    }
    return QString();
}

qsizetype Table::rowCount() const
{
    return std::max<qsizetype>(0, std::min(lastAt, records->size() - 1) - firstAt + 1);
}

namespace {

// The records of UTF-8 text with separator sep, as RFC 4180 has them: a quoted field may hold the
// separator, doubled quotes and line breaks. Lines that hold nothing are left out. A quote that does
// not end (before the text ends, or within kMaxField characters) makes its line a record of its own
// with that problem, and reading goes on at the next line: it never swallows what follows. A field
// longer than kMaxField is kept to that length, with the problem said. limit: how many bytes of
// text to read (-1: all of them).
Records records(const QByteArray& text, char sep, const std::atomic_bool* cancel, qsizetype limit = -1)
{
    const qsizetype end = limit < 0 ? text.size() : std::min(limit, text.size());
    const char* s = text.constData();
    // Every field ends at a separator or a line's end: how many there can be at most.
    qsizetype breaks = 0;
    qsizetype seps = 0;
    for (qsizetype i = 0; i < end; ++i) {
        breaks += s[i] == '\n' || s[i] == '\r' ? 1 : 0;
        seps += s[i] == sep ? 1 : 0;
    }
    RecordsBuilder b(end, breaks + seps + 1, breaks + 1);
    bool quoted = false;
    bool wasQuoted = false;
    qsizetype quoteAt = 0;
    int quoteLine = 1;
    int line = 1;
    b.beginRecord(line);
    for (qsizetype i = 0; i < end; ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < end && s[i + 1] == '"') {
                    b.add(c);
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            if ((isContinuation(c) || !b.fieldFull()) && i + 1 < end) {
                if (c == '\n')
                    ++line;
                b.add(c);
                continue;
            }
            // The quote does not end: its line alone is the record, and reading goes on after it.
            const char* next = static_cast<const char*>(std::memchr(s + quoteAt, '\n', size_t(end - quoteAt)));
            const qsizetype stop = next ? qsizetype(next - s) : end;
            b.replaceRecord(QByteArrayView(s + quoteAt, std::min<qsizetype>(stop - quoteAt, 800)), Records::Unterminated,
                            quoteLine);
            quoted = false;
            line = quoteLine;
            i = stop - 1;
            continue;
        }
        if (c == '"' && b.fieldBlank() && !wasQuoted) {
            b.clearField();
            quoted = true;
            wasQuoted = true;
            quoteAt = i;
            quoteLine = line;
        } else if (c == sep) {
            b.beginField();
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < end && s[i + 1] == '\n')
                ++i;
            b.endRecord();
            ++line;
            b.beginRecord(line);
            wasQuoted = false;
            if ((line & 4095) == 0)
                checkCancel(cancel);
        } else {
            b.add(c);
        }
    }
    b.endRecord();
    return b.finish();
}

// The width most records of at least two fields have, and how many have it.
QPair<int, int> modalWidth(const Records& recs)
{
    QHash<int, int> counts;
    for (qsizetype i = 0; i < recs.size(); ++i)
        if (recs.width(i) >= 2)
            ++counts[recs.width(i)];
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

// What a header calls a date.
const QStringList& dateWords()
{
    static const QStringList words{QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("date"),
                                   QStringLiteral("time")};
    return words;
}

// A spreadsheet's day number (days since 1899-12-30, a time of day as its fraction) as the day it
// names, for the five-digit numbers of today's dates; invalid for anything else.
QDate serialDate(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^(\\d{5})(?:\\.\\d+)?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    return m.hasMatch() ? QDate(1899, 12, 30).addDays(m.captured(1).toLongLong()) : QDate();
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
                                   QStringLiteral("汇总"), QStringLiteral("已收入"), QStringLiteral("total")};
    return std::any_of(fields.cbegin(), fields.cend(), [](const QString& v) { return headerHas(v, words); });
}

// The statement's own total among the records after the table: the first line naming a total with
// a number in it ("合计 1357.5", "已收入:18笔,9542.38元", "#收入合计：16笔，3475.30元"; not a list's
// title such as "#账务汇总列表"), among the first ones after it.
QString totalAfter(const Table& t)
{
    const Records& recs = *t.records;
    static const QRegularExpression digit(QStringLiteral("\\d"));
    for (qsizetype i = t.lastAt + 1; i < recs.size() && i <= t.lastAt + 1000; ++i)
        if (const QStringList fields = recs.fields(i); isTotalLine(fields)) {
            QStringList said;
            for (const QString& f : fields)
                if (!f.trimmed().isEmpty())
                    said << f.trimmed();
            const QString line = said.join(QLatin1Char(' ')).simplified();
            if (line.contains(digit))
                return line.left(200);
        }
    return QString();
}

} // namespace

namespace {
Table tableOf(Records all, Table table);

// Whether a record reads as a row of a statement's table: a date in one field and an amount in
// another.
bool looksLikeARow(const QStringList& fields)
{
    for (int d = 0; d < fields.size(); ++d) {
        if (!parseDate(fields[d]).isValid())
            continue;
        for (int a = 0; a < fields.size(); ++a) {
            const QString v = fields[a].trimmed();
            if (a != d && !v.isEmpty() &&
                (parseAmount(v, NumberForm::PointDecimals) || parseAmount(v, NumberForm::CommaDecimals)))
                return true;
        }
    }
    return false;
}

// Whether a record names columns: at least two fields with words, none a date. Padding (the empty
// fields a spreadsheet adds to every line) names nothing.
bool namesColumns(const QStringList& fields)
{
    int named = 0;
    for (const QString& f : fields) {
        if (parseDate(f).isValid())
            return false;
        named += f.trimmed().isEmpty() ? 0 : 1;
    }
    return named >= 2;
}

// The header of a table whose rows begin at first: the nearest record above that names columns,
// within the few lines a statement puts between them; -1 for none.
qsizetype headerAbove(const Records& recs, qsizetype first)
{
    for (qsizetype i = first - 1; i >= 0 && i >= first - 3; --i)
        if (namesColumns(recs.fields(i)))
            return i;
    return -1;
}
} // namespace

Table read(QByteArray bytes, const std::atomic_bool* cancel)
{
    Table table;
    const QByteArray text = toUtf8(std::move(bytes), table.encoding, cancel);
    // The separator that gives the most records of one width over the first lines.
    int bestScore = 0;
    for (const char sep : {'\t', ',', ';'}) {
        const QPair<int, int> m = modalWidth(records(text, sep, cancel, 64 * 1024));
        if (m.second > bestScore) {
            bestScore = m.second;
            table.separator = QLatin1Char(sep);
        }
    }
    if (bestScore < 1)
        throw StoreError(QStringLiteral("文件中没有找到表格：每行应有用逗号、制表符或分号隔开的几列。"));
    return tableOf(records(text, char(table.separator.unicode()), cancel), std::move(table));
}

namespace {

Table tableOf(Records all, Table table)
{
    const auto recs = std::make_shared<const Records>(std::move(all));
    table.records = recs;
    const qsizetype count = recs->size();
    const int width = modalWidth(*recs).first;
    // The table runs from the first record of its width to the last one, whatever lies between
    // (a row with a field too many or too few is the table's too, and said to be unreadable); after
    // it, rows with a date in them still belong to it (a short last row), totals do not.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < count; ++i)
        if (recs->width(i) == width) {
            if (first < 0)
                first = i;
            last = i;
        }
    // A totals line of the table's width at its end is after it.
    while (last > first && !hasDate(recs->fields(last)) && isTotalLine(recs->fields(last)))
        --last;
    // ... and so is what follows the first totals line after it.
    qsizetype bound = count - 1;
    for (qsizetype i = last + 1; i < count; ++i)
        if (isTotalLine(recs->fields(i)) && !hasDate(recs->fields(i))) {
            bound = i - 1;
            break;
        }
    for (qsizetype i = bound; i > last; --i)
        if (hasDate(recs->fields(i))) {
            last = i;
            break;
        }
    if (first < 0)
        throw StoreError(QStringLiteral("文件中没有找到表格：每行应有用逗号、制表符或分号隔开的几列。"));
    // The rows begin with the first record of the table's width that reads as a row (a date and an
    // amount); the header is the nearest record above it that names columns. A line before the
    // table padded to its width (as a spreadsheet saves it) is neither.
    for (qsizetype i = first; i <= last; ++i)
        if (recs->width(i) == width && looksLikeARow(recs->fields(i))) {
            const qsizetype header = headerAbove(*recs, i);
            first = header >= 0 ? header : i;
            break;
        }
    // A first record with no date in it is the header.
    if (const QStringList names = recs->fields(first); !hasDate(names)) {
        table.headerAt = first;
        for (const QString& name : names)
            table.header << name.trimmed();
        ++first;
    } else {
        table.header = QStringList(width, QString());
    }
    table.firstAt = first;
    table.lastAt = last;
    table.total = totalAfter(table);
    return table;
}

} // namespace

Table readFile(const QString& path, const std::atomic_bool* cancel)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened without waiting: a pipe chosen by mistake would otherwise hold the reading forever.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(SystemError::text(errno));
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
        if (rows.isEmpty())
            throw StoreError(QStringLiteral("工作表“%1”是空的。").arg(sheet));
        // A worksheet leaves out the empty cells at a row's end, where a CSV file keeps its commas:
        // a row of several cells is as wide as most such rows are.
        QHash<int, int> widths;
        for (QStringList& cells : rows) {
            while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
                cells.removeLast();
            if (cells.size() >= 2)
                ++widths[int(cells.size())];
        }
        int width = 0;
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            if (it.value() > widths.value(width) || (it.value() == widths.value(width) && it.key() > width))
                width = it.key();
        RecordsBuilder b;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QStringList& cells = rows[i];
            while (cells.size() >= 2 && cells.size() < width)
                cells << QString();
            b.beginRecord(lines[i]);
            for (qsizetype c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    b.beginField();
                b.addText(cells[c], Records::CellTooLong);
            }
            b.endRecord();
            cells.clear();
        }
        return tableOf(b.finish(), std::move(table));
    }
    // Read no more than the size it had: a file that grows meanwhile is read as it was.
    QByteArray bytes = file.read(info.st_size);
    checkCancel(cancel);
    return read(std::move(bytes), cancel);
}

void setBounds(Table& table, int firstLine, int lastLine)
{
    const Records& recs = *table.records;
    qsizetype first = 0;
    while (first < recs.size() && recs.line(first) < firstLine)
        ++first;
    qsizetype last = recs.size() - 1;
    while (last >= 0 && recs.line(last) > lastLine)
        --last;
    // The header goes with the rows: the line that names their columns just above them, if any.
    if (first == table.headerAt)
        ++first;
    const qsizetype header = headerAbove(recs, first);
    if (header != table.headerAt) {
        table.headerAt = header;
        table.header = QStringList(int(table.header.size()), QString());
        if (header >= 0) {
            const QStringList names = recs.fields(header);
            for (int c = 0; c < table.header.size(); ++c)
                table.header[c] = names.value(c).trimmed();
        }
    }
    table.firstAt = first;
    table.lastAt = last;
    table.total = totalAfter(table);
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
    const int sample = int(std::min<qsizetype>(table.rowCount(), 20));
    // How many filled values of the first rows of column there are, and how many of them fit.
    const auto fitting = [&](int column, const std::function<bool(const QString&)>& fits) {
        QPair<int, int> n{0, 0};
        for (int r = 0; r < sample; ++r) {
            const QString v = table.records->field(table.firstAt + r, column);
            n.first += isBlank(v) ? 0 : 1;
            n.second += fits(v) ? 1 : 0;
        }
        return n;
    };
    // Whether most filled values of the first rows of column fit.
    const auto mostlyIn = [&](int column, const std::function<bool(const QString&)>& fits) {
        const auto [filled, count] = fitting(column, fits);
        return count * 2 > qMax(filled, 1);
    };
    // The column most of whose values in the first rows fit, when more than half do.
    const auto mostly = [&](const std::function<bool(const QString&)>& fits) {
        int best = -1;
        int bestCount = 0;
        for (int i = 0; i < width; ++i) {
            if (taken.contains(i))
                continue;
            const auto [filled, count] = fitting(i, fits);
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
    // Whether column holds more than one value in the first rows (a single row always does).
    const auto varies = [&](int column) {
        QSet<QString> seen;
        for (int r = 0; r < sample && seen.size() < 2; ++r)
            if (const QString v = table.records->field(table.firstAt + r, column).trimmed(); !isBlank(v))
                seen.insert(v);
        return seen.size() >= 2 || sample < 2;
    };
    // The direction of the money: a column whose values say it (收入/支出, credit/debit), before a
    // header that only may ("交易类型" holds the kind of payment, not its direction).
    c.direction = byHeader({QStringLiteral("收/支"), QStringLiteral("收支"), QStringLiteral("方向"),
                            QStringLiteral("credit/debit"), QStringLiteral("dr/cr"), QStringLiteral("direction")});
    // A column of direction words by its values: one that never says income or spending (其他 all
    // the way down) is not one.
    if (c.direction < 0) {
        c.direction = mostly(isDirection);
        bool says = false;
        for (int r = 0; c.direction >= 0 && r < sample && !says; ++r) {
            const QString f = folded(table.records->field(table.firstAt + r, c.direction));
            says = incomeWords().contains(f) || spendingWords().contains(f);
        }
        if (c.direction >= 0 && !says) {
            taken.remove(c.direction);
            c.direction = -1;
        }
    }
    // A header that only may say it counts when its values say it too (业务类型 holds 在线支付 and
    // 提现, PayPal's Type holds kinds of payment).
    if (c.direction < 0) {
        const int kind = byHeader({QStringLiteral("类型"), QStringLiteral("type")});
        if (kind >= 0 && !mostlyIn(kind, isDirection))
            taken.remove(kind);
        else
            c.direction = kind;
    }
    c.date = byHeader(dateWords());
    c.amount =
        byHeader({QStringLiteral("金额"), QStringLiteral("收入"), QStringLiteral("数额"), QStringLiteral("amount"),
                  QStringLiteral("income"), QStringLiteral("sum"), QStringLiteral("value")});
    // The source: the counterparty first, and never a column that holds one value over and over
    // (交易来源地, 货币) while another of the words varies.
    {
        const QStringList words = {QStringLiteral("交易对方"), QStringLiteral("对方"), QStringLiteral("商户"),
                                   QStringLiteral("来源"),     QStringLiteral("网站"), QStringLiteral("项目"),
                                   QStringLiteral("平台"),     QStringLiteral("商品"), QStringLiteral("payee"),
                                   QStringLiteral("payer"),    QStringLiteral("name"), QStringLiteral("merchant"),
                                   QStringLiteral("source"),   QStringLiteral("from")};
        int steady = -1;
        for (const QString& word : words) {
            for (int i = 0; i < width && c.source < 0; ++i)
                if (!taken.contains(i) && headerHas(table.header[i], {word})) {
                    if (varies(i))
                        c.source = i;
                    else if (steady < 0)
                        steady = i;
                }
            if (c.source >= 0)
                break;
        }
        if (c.source < 0)
            c.source = steady;
        if (c.source >= 0)
            taken.insert(c.source);
    }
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

DayOrder guessDayOrder(const Table& table, int column)
{
    static const QRegularExpression yearLast(QStringLiteral("^\\s*(\\d{1,2})[./-](\\d{1,2})[./-]\\d{4}"));
    if (column < 0)
        return DayOrder::DayFirst;
    const int sample = int(std::min<qsizetype>(table.rowCount(), 200));
    // The first number above 12 says which is the day.
    for (int r = 0; r < sample; ++r) {
        const QRegularExpressionMatch m = yearLast.match(table.records->field(table.firstAt + r, column));
        if (!m.hasMatch())
            continue;
        if (m.captured(1).toInt() > 12)
            return DayOrder::DayFirst;
        if (m.captured(2).toInt() > 12)
            return DayOrder::MonthFirst;
    }
    return DayOrder::DayFirst;
}

NumberForm guessNumberForm(const Table& table, int column)
{
    static const QRegularExpression comma(
        QStringLiteral("^\\d{1,3}(?:[. \\x{00A0}]\\d{3})+(?:,\\d+)?$|^\\d+,\\d{1,2}$"));
    static const QRegularExpression point(QStringLiteral("^\\d{1,3}(?:[, \\x{00A0}]\\d{3})+(?:\\.\\d+)?$|^\\d+\\.\\d+$"));
    static const QRegularExpression noise(QStringLiteral("[^\\d.,  \\x{00A0}]"));
    int commas = 0;
    int points = 0;
    const int sample = int(std::min<qsizetype>(table.rowCount(), 200));
    for (int r = 0; r < sample; ++r) {
        const QString v = table.records->field(table.firstAt + r, column).trimmed().remove(noise);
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
    // A currency's sign or code before or after the number, a sign of the number outside it
    // ("-US$12", "2 672,82 €", "12.00 EUR", "RMB-5").
    static const QRegularExpression leadingCode(QStringLiteral("^([+\\-\\x{2212}]?)(RMB|CNY|USD|EUR|GBP|HKD|JPY|US|HK)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailingCode(QStringLiteral("(RMB|CNY|USD|EUR|GBP|HKD|JPY)([+\\-\\x{2212}]?)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression signs(QStringLiteral("[¥￥$€£元]"));
    QString t = raw.trimmed();
    t.remove(spaces);
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    t.remove(signs);
    t.replace(leadingCode, QStringLiteral("\\1"));
    t.replace(trailingCode, QStringLiteral("\\2"));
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
           CleanText::title(e.fin) + QLatin1Char('\x1f') + CleanText::note(e.dem);
}

QString fieldText(const Records& recs, qsizetype record, int column)
{
    if (column < 0)
        return QString();
    const QString v = recs.field(record, column);
    return isBlank(v) ? QString() : v;
}
} // namespace

void Rows::setChosen(qsizetype i, bool chosen)
{
    Slot& s = m_slots[size_t(i)];
    s.chosen = chosen && (s.kind == Row::Income || s.kind == Row::Duplicate);
}

QDate Rows::day(qsizetype i) const
{
    const qint32 jd = m_slots[size_t(i)].day;
    return jd == 0 ? QDate() : QDate::fromJulianDay(jd);
}

namespace {
// The currency an amount names when it is not the ledger's (yuan): its code or sign as written
// ("USD", "€", "HK$"); empty for yuan or none.
QString foreignCurrency(const QString& amount)
{
    static const QRegularExpression mark(QStringLiteral("(US\\$|HK\\$|USD|EUR|GBP|HKD|JPY|\\$|€|£)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Most amounts are digits and marks alone: looked at closely only when a letter or sign is there.
    const bool maybe = std::any_of(amount.cbegin(), amount.cend(), [](QChar c) {
        return c == QLatin1Char('$') || c == QChar(0x20AC) || c == QChar(0x00A3) || (c.unicode() < 128 && c.isLetter());
    });
    if (!maybe)
        return QString();
    const QRegularExpressionMatch m = mark.match(amount);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}
} // namespace

Entry Rows::entryOf(const Slot& s) const
{
    QString note = CleanText::note(fieldText(*m_records, s.record, m_reading.columns.note));
    // Until the ledger knows currencies, an amount in another one says so in its note.
    if (const QString currency = foreignCurrency(fieldText(*m_records, s.record, m_reading.columns.amount));
        !currency.isEmpty())
        note = CleanText::note(note + (note.isEmpty() ? QString() : QStringLiteral(" ")) +
                               QStringLiteral("（币种：%1）").arg(currency));
    return Entry{0, m_sources[s.source], s.amount, s.day == 0 ? QDate() : QDate::fromJulianDay(s.day), note};
}

QString Rows::keyOf(const Slot& s) const
{
    return Statement::keyOf(entryOf(s));
}

Row Rows::at(qsizetype i) const
{
    const Slot& s = m_slots[size_t(i)];
    const Records& recs = *m_records;
    const Columns& columns = m_reading.columns;
    Row row;
    row.line = recs.line(s.record);
    row.kind = Row::Kind(s.kind);
    row.chosen = s.chosen;
    const auto direction = [&] { return recs.field(s.record, columns.direction).trimmed(); };
    // A field as the file has it, for a row's words and for a skipped row's cells.
    const auto asWritten = [&](int column) { return recs.field(s.record, column).trimmed().left(100); };
    switch (Reason(s.reason)) {
    case NoReason:
        break;
    case Header:
        row.reason = QStringLiteral("表头");
        break;
    case Before:
        row.reason = QStringLiteral("表格之前的内容，不导入");
        break;
    case After:
        row.reason = QStringLiteral("表格之后的内容，不导入");
        break;
    case RecordProblem:
        row.reason = recs.problem(s.record);
        break;
    case Width:
        row.reason = QStringLiteral("这一行有 %1 列，表格有 %2 列（也许某个字段里有没加引号的分隔符）")
                         .arg(recs.width(s.record))
                         .arg(m_width);
        break;
    case BadDate:
        row.reason = QStringLiteral("无法识别的日期：“%1”").arg(asWritten(columns.date));
        break;
    case BadAmount:
        row.reason = QStringLiteral("无法识别的金额：“%1”").arg(asWritten(columns.amount));
        break;
    case NoDirection:
        row.reason = QStringLiteral("没有写明收支（“%1”），不是收入").arg(direction());
        break;
    case SpendingWord:
        row.reason = QStringLiteral("支出（收支为“%1”），不是收入").arg(direction());
        break;
    case NeutralWord:
        row.reason = QStringLiteral("不计收支（收支为“%1”），不是收入").arg(direction());
        break;
    case UnknownDirection:
        row.reason = QStringLiteral("无法识别收支方向：“%1”").arg(direction());
        break;
    case Negative:
        row.reason = QStringLiteral("支出（金额为负数），不是收入");
        break;
    case NoSource:
        row.reason = QStringLiteral("没有收入来源");
        break;
    case LongSource:
        row.reason = QStringLiteral("收入来源名称超过%1个字符").arg(Sources::kMaxName);
        break;
    case SameInFile:
        row.reason = QStringLiteral("与文件第 %1 行相同").arg(s.earlier);
        break;
    case SameInStore:
        row.reason = QStringLiteral("与已有的记录相同");
        break;
    }
    const Reason why = Reason(s.reason);
    if (why == Header || why == Before || why == After || why == RecordProblem || why == Width) {
        // What the file holds on that line, at a glance.
        row.entry.dem = recs.glance(s.record);
        if (why == RecordProblem || why == Width) {
            row.dateText = asWritten(columns.date);
            row.amountText = asWritten(columns.amount);
        }
        return row;
    }
    row.entry = entryOf(s);
    row.dateText = asWritten(columns.date);
    row.amountText = asWritten(columns.amount);
    return row;
}

std::vector<qint32> Rows::chosenRows() const
{
    std::vector<qint32> out;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].chosen)
            out.push_back(qint32(i));
    return out;
}

Rows interpret(const Table& table, const Reading& reading, const std::atomic_bool* cancel)
{
    const Columns& columns = reading.columns;
    const Records& recs = *table.records;
    Rows out;
    out.m_records = table.records;
    out.m_reading = reading;
    out.m_width = int(table.header.size());
    out.m_slots.reserve(size_t(recs.size()));
    QHash<QString, qint32> sourceAt;
    const QString given = CleanText::title(reading.source);
    // A column headed as the date that holds plain numbers holds a spreadsheet's day numbers.
    const bool serialDates = columns.date >= 0 && headerHas(table.header.value(columns.date), dateWords());
    // The lines before and after the table, as the file has them.
    const auto outside = [&](qsizetype at, Rows::Reason why) {
        Rows::Slot s;
        s.kind = Row::Outside;
        s.record = qint32(at);
        s.reason = why;
        out.m_slots.push_back(s);
    };
    for (qsizetype i = 0; i < table.firstAt && i < recs.size(); ++i)
        outside(i, i == table.headerAt ? Rows::Header : Rows::Before);
    // Each income row's key, hashed: rows whose hashes meet are compared whole afterwards.
    std::vector<std::pair<size_t, qint32>> keys;
    const qsizetype last = std::min(table.lastAt, recs.size() - 1);
    for (qsizetype i = table.firstAt; i <= last; ++i) {
        if ((i & 4095) == 0)
            checkCancel(cancel);
        Rows::Slot s;
        s.record = qint32(i);
        const auto skip = [&s](Row::Kind kind, Rows::Reason why) {
            s.kind = kind;
            s.reason = why;
        };
        if (recs.problemOf(i) != Records::None) {
            skip(Row::Unreadable, Rows::RecordProblem);
        } else if (recs.width(i) != out.m_width) {
            skip(Row::Unreadable, Rows::Width);
        } else {
            QDate day = columns.date < 0 ? QDate() : parseDate(recs.field(i, columns.date), reading.order);
            if (!day.isValid() && serialDates)
                day = serialDate(recs.field(i, columns.date));
            const std::optional<qint64> amount =
                columns.amount < 0 ? std::nullopt
                                   : parseAmount(recs.field(i, columns.amount).trimmed().left(100), reading.form);
            const QString direction = folded(fieldText(recs, i, columns.direction));
            const QString name = columns.source < 0 ? given : CleanText::title(fieldText(recs, i, columns.source));
            s.amount = amount.value_or(0);
            s.day = day.isValid() ? qint32(day.toJulianDay()) : 0;
            auto at = sourceAt.constFind(name);
            if (at == sourceAt.cend()) {
                at = sourceAt.insert(name, qint32(out.m_sources.size()));
                out.m_sources << name;
            }
            s.source = at.value();
            if (!day.isValid()) {
                skip(Row::Unreadable, Rows::BadDate);
            } else if (!amount) {
                skip(Row::Unreadable, Rows::BadAmount);
            } else if (columns.direction >= 0 && direction.isEmpty()) {
                skip(Row::Spending, Rows::NoDirection);
            } else if (!direction.isEmpty() && spendingWords().contains(direction)) {
                skip(Row::Spending, Rows::SpendingWord);
            } else if (!direction.isEmpty() && neutralWords().contains(direction)) {
                skip(Row::Spending, Rows::NeutralWord);
            } else if (!direction.isEmpty() && !incomeWords().contains(direction)) {
                skip(Row::Unreadable, Rows::UnknownDirection);
            } else if (*amount < 0) {
                skip(Row::Spending, Rows::Negative);
            } else if (name.isEmpty()) {
                skip(Row::Unreadable, Rows::NoSource);
            } else if (name.size() > Sources::kMaxName) {
                skip(Row::Unreadable, Rows::LongSource);
            } else {
                s.kind = Row::Income;
                s.chosen = true;
                keys.emplace_back(qHash(out.keyOf(s), size_t(0x51ed)), qint32(out.m_slots.size()));
            }
        }
        out.m_slots.push_back(s);
    }
    for (qsizetype i = std::max(last + 1, table.firstAt); i < recs.size(); ++i)
        outside(i, Rows::After);
    // A row equal to an earlier one of the file is its duplicate: among the rows of one hash, in
    // the file's order, each is compared with the first ones of every key met before it.
    checkCancel(cancel);
    std::sort(keys.begin(), keys.end());
    for (size_t g = 0; g < keys.size();) {
        size_t h = g + 1;
        while (h < keys.size() && keys[h].first == keys[g].first)
            ++h;
        if (h - g > 1) {
            QHash<QString, qint32> firsts;
            for (size_t k = g; k < h; ++k) {
                Rows::Slot& s = out.m_slots[size_t(keys[k].second)];
                const QString key = out.keyOf(s);
                if (const auto earlier = firsts.constFind(key); earlier != firsts.cend()) {
                    s.kind = Row::Duplicate;
                    s.chosen = false;
                    s.reason = Rows::SameInFile;
                    s.earlier = recs.line(out.m_slots[size_t(earlier.value())].record);
                } else {
                    firsts.insert(key, keys[k].second);
                }
            }
        }
        g = h;
    }
    return out;
}

QPair<QDate, QDate> daysOf(const Rows& rows)
{
    qint64 first = 0;
    qint64 last = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.kind(i) != Row::Income && rows.kind(i) != Row::Duplicate)
            continue;
        const qint64 jd = rows.day(i).toJulianDay();
        first = first == 0 ? jd : std::min(first, jd);
        last = std::max(last, jd);
    }
    return first == 0 ? QPair<QDate, QDate>() : QPair<QDate, QDate>{QDate::fromJulianDay(first), QDate::fromJulianDay(last)};
}

void markStored(Rows& rows, const QList<Entry>& stored)
{
    QSet<QString> inStore;
    for (const Entry& e : stored)
        inStore.insert(keyOf(e));
    if (inStore.isEmpty())
        return;
    for (Rows::Slot& s : rows.m_slots)
        if (s.kind == Row::Income && inStore.contains(rows.keyOf(s))) {
            s.kind = Row::Duplicate;
            s.chosen = false;
            s.reason = Rows::SameInStore;
        }
}

} // namespace Statement
