#pragma once
// Writes a table to an Excel workbook (.xlsx) with libxlsxwriter: the same cells as the .xls writer
// (texts as text cells, cells marked as numbers as number cells), further worksheets when a table
// is longer than one holds, each starting with the header row. The writer is a module of its own
// (this folder), loaded with the first .xlsx written.
#include "core/util/XlsWriter.h"

namespace XlsxWriter {

// Rows a worksheet holds, and characters of one text cell (longer texts are cut on a character).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxText = 32767;

// Writes the workbook to path, replacing a file there. The file appears whole or not at all;
// raises XlsError with the reason when it cannot be written;
// raises ExportCancelled (and writes nothing) when cancel turns true before the file is in place.
void write(const QString& path, const QList<QList<XlsCell>>& rows, const QList<int>& widths,
           const QString& sheetName = QStringLiteral("Sheet1"), int rowsPerSheet = kMaxRows,
           const std::atomic_bool* cancel = nullptr);
void write(const QString& path, const XlsTable& table, const QList<int>& widths,
           const QString& sheetName = QStringLiteral("Sheet1"), int rowsPerSheet = kMaxRows,
           const std::atomic_bool* cancel = nullptr);

// What the program hands the module, and what the module answers.
struct Request
{
    const QString* path;
    const XlsTable* table;
    const QList<int>* widths;
    const QString* sheetName;
    int rowsPerSheet;
    const std::atomic_bool* cancel;
};
enum Outcome { Written, Failed, Cancelled };

} // namespace XlsxWriter

// The module's one entry: writes the request, and on failure the reason into *error.
extern "C" using WriteXlsx = int(*)(const XlsxWriter::Request* request, QString* error);
#define QUILLET_XLSX_ENTRY "quillet_write_xlsx"
