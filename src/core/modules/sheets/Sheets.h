#pragma once
// Statements that are spreadsheets (.xlsx, .xls): the first worksheet of a workbook read into rows
// of the texts its cells show (numbers and dates stored as spreadsheet numbers written as the cell
// shows them), so that the statement reader takes them as it takes a CSV file's. The reader is a
// module of its own (this folder: QuaZip and Qt's XML reader for .xlsx, libfreexl for .xls),
// loaded with the first spreadsheet read.
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

namespace Sheets {

enum Kind { Xlsx, Xls };
// The kind of workbook bytes start with (a zip file, an OLE2 compound file); -1 for neither.
int kindOf(const QByteArray& head);

// The most a workbook is read into: rows, columns of a row, and bytes of its unpacked parts.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 256;
inline constexpr qint64 kMaxUnpacked = 512LL * 1024 * 1024;

// The first worksheet of the workbook at path, a row of texts for each of its rows that holds any
// cell, with the row's number in the sheet (from 1) in lines; its name in sheet. Raises StoreError
// saying why it cannot be read, Ledger::Cancelled when cancel turns true.
void read(const QString& path, Kind kind, QList<QStringList>& rows, QList<int>& lines, QString& sheet,
          const std::atomic_bool* cancel = nullptr);

// What the program hands the module, and what the module answers.
struct Request
{
    const QString* path;
    int kind;
    const std::atomic_bool* cancel;
    QList<QStringList>* rows;
    QList<int>* lines;
    QString* sheet;
};
enum Outcome { Read, Failed, Cancelled };

} // namespace Sheets

// The module's one entry: reads the request, and on failure the reason into *error.
extern "C" using ReadSheet = int (*)(const Sheets::Request* request, QString* error);
#define QUILLET_SHEETS_ENTRY "quillet_read_sheet"
