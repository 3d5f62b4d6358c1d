#pragma once
// Writes a table to an Excel 97-2003 workbook (.xls: BIFF8 records in a compound document). A table
// longer than a worksheet goes on over further worksheets, each starting with the header row.
// Texts are written as Unicode text cells; cells marked as numbers as number cells.
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

class XlsError : public std::runtime_error
{
public:
    explicit XlsError(const QString& message)
        : std::runtime_error(message.toStdString())
    {}
};

// Raised by the writers when their cancel flag turned true; nothing was written.
struct ExportCancelled
{
};

struct XlsCell
{
    QString text;
    bool number = false; // write as a number (text must then be a plain decimal number)
    // A number cell's value when the caller has it: written as it is, without reading text.
    std::optional<double> value = std::nullopt;
    // A short plain text cell (a day, a row number) given as ASCII instead of text, so that the
    // caller makes no string for it: written as the same text would be.
    char ascii[24] = {};
    int asciiLength = 0;
};

// A table the writers read one cell at a time, so that a long one need not be copied into cells
// first: rows (row 0, the header, first) of at most columns cells; cell(row, column, into) fills
// into (it comes empty), and its text may be left empty for a blank cell.
struct XlsTable
{
    int rows = 0;
    int columns = 0;
    std::function<void(int row, int column, XlsCell& into)> cell;
};
// The table of rows.
XlsTable tableOf(const QList<QList<XlsCell>>& rows);

namespace XlsWriter {

// Rows a worksheet can hold.
inline constexpr int kMaxRows = 65536;
// Characters of one text cell (longer texts are cut there).
inline constexpr int kMaxText = 4000;

// What a cell writes as a number: its value, or its text read as one when it is a number cell;
// empty for a text cell (and a number cell whose text is no number, which is written as text).
std::optional<double> numberOf(const XlsCell& cell);

// text cut to at most max characters, never inside a surrogate pair.
QString cutText(const QString& text, int max);
// The name of worksheet index (0 the first) of a workbook whose first sheet is named first:
// "Sheet1", "Sheet2", "Sheet3", … (the number at the end of first counts on), at most 31 characters.
QString sheetName(const QString& first, int index);

// The workbook's bytes for rows (row 0, the header, first) on sheets named sheetName, sheetName2,
// ...; widths are column widths in pixels (may be empty). Raises XlsError for more than 256 columns.
QByteArray build(const QList<QList<XlsCell>>& rows, const QList<int>& widths, const QString& sheetName);
QByteArray build(const XlsTable& table, const QList<int>& widths, const QString& sheetName);

// Writes the workbook to path, replacing a file there. The file appears whole or not at all;
// raises XlsError with the system's reason when it cannot be written, ExportCancelled (and writes
// nothing) when cancel turns true before the file is in place.
void write(const QString& path, const QList<QList<XlsCell>>& rows, const QList<int>& widths,
           const QString& sheetName = QStringLiteral("Sheet1"), const std::atomic_bool* cancel = nullptr);
void write(const QString& path, const XlsTable& table, const QList<int>& widths,
           const QString& sheetName = QStringLiteral("Sheet1"), const std::atomic_bool* cancel = nullptr);

} // namespace XlsWriter
