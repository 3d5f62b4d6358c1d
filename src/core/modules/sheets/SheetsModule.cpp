// The spreadsheet reader module: the first worksheet of an .xlsx workbook (a zip of XML parts, read
// with QuaZip and Qt's XML reader) or of an .xls workbook (libfreexl), as rows of texts. A workbook
// is outside input: every part is read with a bound on what it unpacks to, every row and column
// bounded, and a cell's reference is never trusted to size anything.
#include "core/modules/sheets/Sheets.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cmath>

namespace {

// Thrown anywhere inside a read with the text the user is shown; quillet_read_sheet answers Failed
// for it and copies why into *error.
struct Failure
{
    QString why;
};
// Thrown when the cancel flag is seen set; quillet_read_sheet answers Cancelled for it instead of
// an error.
struct Stopped
{
};

QString unreadable()
{
    return QStringLiteral("这个表格文件已经损坏，或者不是 Excel 工作簿。请在表格软件中把它另存为 CSV 文件后再导入。");
}

// A number as a cell shows it in the general format: at most four decimals, no trailing zeros.
QString numberText(double v)
{
    if (!std::isfinite(v))
        return QString();
    // Four fixed decimals, then trailing zeros and a bare point are cut: 2.5 gives "2.5000" then
    // "2.5"; 3.0 gives "3.0000", "3." and then "3".
    QString t = QString::number(v, 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A small negative such as -0.00001 becomes "-0.0000", is cut to "-0", and is shown as 0.
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// A spreadsheet day number (days since 1899-12-30, the fraction the time) as the cell shows it.
QString dayText(double serial, bool withTime)
{
    // Serials that are not finite or lie outside 0..2958465 are shown as plain numbers, not dates.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return numberText(serial);
    const qint64 whole = qint64(std::floor(serial));
    const QDate day = QDate(1899, 12, 30).addDays(whole);
    if (!withTime)
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    // The fraction becomes whole seconds, and the modulo keeps the count below one day. Example:
    // 1.75 gives day 1899-12-31 and 64800 seconds, so "1899-12-31 18:00:00".
    const int seconds = int(std::llround((serial - double(whole)) * 86400.0)) % 86400;
    return QDateTime(day, QTime(0, 0).addSecs(seconds)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The column of a cell reference ("AB12": 27), -1 when it has none.
int columnOf(QStringView reference)
{
    // Reads only the leading capital letters as base 26 with A as 1, then counts from 0: "Z9"
    // gives 25, and "BA3" gives 2*26+1-1 = 52.
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        // More than three letters gives -1. A lower-case or digit-first reference also gives -1,
        // and the caller then places the cell after the row's last one.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The .xlsx reader.
class Workbook
{
public:
    // Only the entries' recorded sizes are read here; their sum is checked against kMaxUnpacked
    // before any part is unpacked.
    explicit Workbook(const QString& path)
        : m_zip(path)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            throw Failure{unreadable()};
        // What the parts claim to unpack to, before anything is unpacked.
        qint64 claimed = 0;
        for (const QuaZipFileInfo64& info : m_zip.getFileInfoList64())
            claimed += qint64(info.uncompressedSize);
        if (claimed > Sheets::kMaxUnpacked)
            throw Failure{QStringLiteral("这个表格文件解开后有 %1 MB，超过了能导入的上限 %2 MB。")
                              .arg(claimed / (1024 * 1024))
                              .arg(Sheets::kMaxUnpacked / (1024 * 1024))};
    }

    // The part at name, unpacked, no more than what is left of the bound; empty when missing.
    QByteArray part(const QString& name, bool needed)
    {
        // A missing part is an error only when needed is true. Optional parts such as the shared
        // texts and the styles come back empty.
        if (!m_zip.setCurrentFile(name)) {
            if (needed)
                throw Failure{unreadable()};
            return QByteArray();
        }
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure{unreadable()};
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            // Reads in 64 KiB chunks; a negative count is a read error.
            const qint64 n = file.read(buffer, sizeof buffer);
            if (n < 0)
                throw Failure{unreadable()};
            if (n == 0)
                break;
            // m_unpacked is shared by every part read from this workbook, so the bound holds for
            // their sum even when the recorded sizes were false. Each chunk is checked as it is
            // counted.
            m_unpacked += n;
            if (m_unpacked > Sheets::kMaxUnpacked)
                throw Failure{QStringLiteral("这个表格文件解开后超过了能导入的上限 %1 MB。")
                                  .arg(Sheets::kMaxUnpacked / (1024 * 1024))};
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    QuaZip m_zip;
    qint64 m_unpacked = 0;
};

// Whether a number format shows a date (and a time): the built-in date formats, or a format of the
// workbook's own with day or year letters outside quotes and brackets.
QPair<bool, bool> dateFormat(int id, const QString& code)
{
    // Built-in ids 14-17, 27-36 and 50-58 count as dates without time, and 22 as a date with time.
    // Other ids fall through to the workbook's own code, if any.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return {true, false};
    if (id == 22)
        return {true, true};
    if (code.isEmpty())
        return {false, false};
    QString bare;
    bool inQuote = false;
    int depth = 0;
    // Quoted text and bracketed sections are dropped and the rest lowered. So "[Red]0.00" leaves
    // "0.00", which is no date, while "yyyy-mm-dd hh:mm" holds y, d and h, a date with time. The
    // letter m alone decides nothing.
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        else if (!inQuote && c == QLatin1Char('['))
            ++depth;
        else if (!inQuote && c == QLatin1Char(']'))
            depth = qMax(0, depth - 1);
        else if (!inQuote && depth == 0)
            bare += c.toLower();
    }
    const bool date = bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d'));
    return {date, date && (bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s')))};
}

// Finds the first sheet's part through workbook.xml and its relationships, loads the shared texts
// and styles, then streams that sheet once, building one row at a time.
void readXlsx(const Sheets::Request& request)
{
    Workbook book(*request.path);
    // The first worksheet and where its part lies.
    QString target;
    {
        QXmlStreamReader xml(book.part(QStringLiteral("xl/workbook.xml"), true));
        QString id;
        // Stops at the first sheet element that has an attribute named id; attribute names compare
        // by local name, so a namespaced id matches.
        while (!xml.atEnd() && id.isEmpty())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
                *request.sheet = xml.attributes().value(QLatin1String("name")).toString().left(100);
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
            }
        QXmlStreamReader rels(book.part(QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        // Every Relationship whose Id equals the sheet's id is taken, and the last one wins.
        while (!rels.atEnd())
            if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship") &&
                rels.attributes().value(QLatin1String("Id")) == id)
                target = rels.attributes().value(QLatin1String("Target")).toString();
        // A leading slash makes the target relative to the zip's root, anything else relative to
        // xl/: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
        if (target.startsWith(QLatin1Char('/')))
            target = target.mid(1);
        else
            target = QStringLiteral("xl/") + target;
        if (target.isEmpty() || target.contains(QLatin1String("..")))
            throw Failure{unreadable()};
    }
    // The shared texts.
    QStringList shared;
    {
        QXmlStreamReader xml(book.part(QStringLiteral("xl/sharedStrings.xml"), false));
        QString text;
        int depth = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // Each si element is one shared text, and its position in the file is the index that
            // cells use; text gathers every t run inside it.
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
                text.clear();
                depth = 1;
            } else if (token == QXmlStreamReader::StartElement && depth > 0 && xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement(); // phonetic guides are not the text
            } else if (token == QXmlStreamReader::StartElement && depth > 0 && xml.name() == QLatin1String("t")) {
                text += xml.readElementText();
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("si")) {
                shared << text;
                depth = 0;
            }
        }
    }
    // Which cell styles show dates.
    QList<QPair<bool, bool>> styleDates;
    {
        QXmlStreamReader xml(book.part(QStringLiteral("xl/styles.xml"), false));
        QHash<int, QString> codes;
        bool inXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("numFmt"))
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (token == QXmlStreamReader::StartElement && inXfs && xml.name() == QLatin1String("xf")) {
                // Only xf entries inside cellXfs are counted, so a cell's s attribute indexes this
                // list. A numFmt is found only if it appeared before the xf.
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                styleDates << dateFormat(id, codes.value(id));
            }
        }
    }
    QXmlStreamReader xml(book.part(target, true));
    QStringList row;
    int rowNumber = 0;
    int cellColumn = 0;
    QString cellType;
    int cellStyle = 0;
    QString value;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == QLatin1String("row")) {
                row.clear();
                const int r = xml.attributes().value(QLatin1String("r")).toInt();
                rowNumber = r > 0 ? r : rowNumber + 1;
                cellColumn = 0;
                // The cancel flag is read at a row start while the count of kept rows is a
                // multiple of 1024, 0 included.
                if ((request.rows->size() & 1023) == 0 && request.cancel && request.cancel->load())
                    throw Stopped();
            } else if (name == QLatin1String("c")) {
                const int c = columnOf(xml.attributes().value(QLatin1String("r")));
                cellColumn = c >= 0 ? c : int(row.size());
                cellType = xml.attributes().value(QLatin1String("t")).toString();
                cellStyle = xml.attributes().value(QLatin1String("s")).toInt();
                value.clear();
            } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                // A value and inline-string runs both append to value, each piece capped at
                // kMaxColumns * 64 = 16384 characters.
                value += xml.readElementText(QXmlStreamReader::IncludeChildElements).left(Sheets::kMaxColumns * 64);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const auto name = xml.name();
            if (name == QLatin1String("c") && cellColumn < Sheets::kMaxColumns) {
                QString shown;
                if (cellType == QLatin1String("s")) {
                    // s holds an index into the shared texts; an index past the list gives an
                    // empty text.
                    shown = shared.value(value.toInt());
                } else if (cellType == QLatin1String("inlineStr") || cellType == QLatin1String("str")) {
                    shown = value;
                } else if (cellType == QLatin1String("b")) {
                    shown = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (cellType == QLatin1String("e")) {
                    shown = value;
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double number = value.toDouble(&ok);
                    const QPair<bool, bool> date = styleDates.value(cellStyle);
                    // A number that does not parse is kept as written. Otherwise the style picks a
                    // day text or a number text, and a style missing from the list counts as no
                    // date.
                    shown = !ok ? value : (date.first ? dayText(number, date.second) : numberText(number));
                }
                // Gaps before the cell's column are filled with empty texts, so a cell at D after
                // one at A adds two empties.
                while (row.size() < cellColumn)
                    row << QString();
                row << shown;
            } else if (name == QLatin1String("row")) {
                // Rows whose cells are all blank after trimming are not kept, so lines holds only
                // the numbers of kept rows.
                const bool empty =
                    std::all_of(row.cbegin(), row.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
                if (!empty) {
                    // Too many rows fail the read here, when one more row would pass kMaxRows.
                    if (request.rows->size() >= Sheets::kMaxRows)
                        throw Failure{QStringLiteral("工作表的行数超过了 %1 行。").arg(Sheets::kMaxRows)};
                    *request.rows << row;
                    *request.lines << rowNumber;
                }
            }
        }
    }
    if (xml.hasError())
        throw Failure{unreadable()};
}

void readXls(const Sheets::Request& request)
{
    const void* handle = nullptr;
    const QByteArray native = QFile::encodeName(*request.path);
    // Closer holds a reference to handle, so it sees the value freexl_open stores and closes it on
    // every exit, throws included.
    struct Closer
    {
        const void*& handle;
        ~Closer()
        {
            if (handle)
                freexl_close(handle);
        }
    } closer{handle};
    if (freexl_open(native.constData(), &handle) != FREEXL_OK)
        throw Failure{unreadable()};
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        throw Failure{unreadable()};
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, 0, &name) == FREEXL_OK && name)
        *request.sheet = QString::fromUtf8(name).left(100);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw Failure{unreadable()};
    // Rows past kMaxRows and columns past kMaxColumns are not read at all, whereas the .xlsx path
    // fails on too many rows.
    rows = qMin<unsigned int>(rows, Sheets::kMaxRows);
    columns = qMin<unsigned short>(columns, Sheets::kMaxColumns);
    for (unsigned int r = 0; r < rows; ++r) {
        // Cancel is checked every 1024 sheet rows, whether those rows are kept or not.
        if ((r & 1023) == 0 && request.cancel && request.cancel->load())
            throw Stopped();
        QStringList row;
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            QString shown;
            // A cell that cannot be read, or whose type is not handled below, shows as an empty
            // text.
            if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK) {
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    shown = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    shown = numberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Date and time cells are taken as the text libfreexl gives, not through dayText.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    shown = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
                    break;
                default:
                    break;
                }
            }
            any = any || !shown.trimmed().isEmpty();
            row << shown;
        }
        if (any) {
            *request.rows << row;
            *request.lines << int(r + 1);
        }
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int quillet_read_sheet(const Sheets::Request* request, QString* error)
{
    try {
        // Any kind other than Xlsx goes to readXls.
        if (request->kind == Sheets::Xlsx)
            readXlsx(*request);
        else
            readXls(*request);
        return Sheets::Read;
    } catch (const Stopped&) {
        // On cancel, rows and lines are left as the reader had filled them; only failures clear
        // them.
        return Sheets::Cancelled;
    } catch (const Failure& f) {
        *error = f.why;
    } catch (const std::exception& e) {
        *error = unreadable();
    }
    // Failure and std::exception both end here, so the caller gets no rows from a read that
    // failed.
    request->rows->clear();
    request->lines->clear();
    return Sheets::Failed;
}
