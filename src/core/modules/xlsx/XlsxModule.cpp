// The .xlsx writer module: workbooks written with libxlsxwriter, which brings its compression and
// cryptography libraries; the program loads it with the first .xlsx export (XlsxWriter::write).
#include "core/modules/xlsx/XlsxWriter.h"

#include "core/util/SystemError.h"
#include "core/util/mylib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <xlsxwriter.h>

namespace {

void writeWorkbook(const QString& path, const XlsTable& rows, const QList<int>& widths, const QString& sheetName,
                   int rowsPerSheet, const std::atomic_bool* cancel)
{
    using XlsxWriter::kMaxText;
    // Written beside its place under a name of its own, then renamed over it.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.quillet-XXXXXX.xlsx"));
    if (!temp.open())
        throw XlsError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), temp.errorString()));
    // Closed at once because only the name is needed and libxlsxwriter opens the file itself. The
    // QTemporaryFile object still removes it if anything throws before setAutoRemove(false).
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    options.tmpdir = nullptr;
    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    if (!book)
        throw XlsError(QStringLiteral("无法写入文件 %1：无法创建工作簿").arg(QDir::toNativeSeparators(path)));
    lxw_format* text = workbook_add_format(book);
    // The "@" number format keeps string cells as text.
    format_set_num_format(text, "@");

    // Each sheet holds the header row plus perSheet data rows, so rowsPerSheet must be at least 2
    // for the division below. Example: rowsPerSheet 3 and 6 table rows give perSheet 2, dataRows 5
    // and (5 + 1) / 2 = 3 sheets.
    const int perSheet = rowsPerSheet - 1;
    const int dataRows = std::max(0, rows.rows - 1);
    const int sheets = std::max(1, (dataRows + perSheet - 1) / perSheet);
    for (int s = 0; s < sheets; ++s) {
        const QByteArray name = XlsWriter::sheetName(sheetName, s).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
        for (int c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c] / 7.0, nullptr);
        XlsCell cell;
        auto writeRow = [&](int source, lxw_row_t r) {
            for (int c = 0; c < rows.columns; ++c) {
                cell = XlsCell();
                rows.cell(source, c, cell);
                // A cell that numberOf accepts becomes a number cell. Otherwise its ASCII bytes
                // are written as they are, or its text is cut to kMaxText and written as UTF-8,
                // both in the text format. A cell with neither is left out.
                const std::optional<double> number = XlsWriter::numberOf(cell);
                if (number)
                    worksheet_write_number(sheet, r, lxw_col_t(c), *number, nullptr);
                else if (cell.asciiLength > 0)
                    worksheet_write_string(sheet, r, lxw_col_t(c), cell.ascii, text);
                else if (!cell.text.isEmpty())
                    worksheet_write_string(sheet, r, lxw_col_t(c),
                                           XlsWriter::cutText(cell.text, kMaxText).toUtf8().constData(), text);
            }
        };
        // Row 0 of the table is repeated as row 0 of every sheet, even when the table holds no
        // data rows.
        if (rows.rows > 0)
            writeRow(0, 0);
        // Sheet s takes table rows first to end-1 and writes row r at 1 + r - first; with perSheet
        // 2, sheet 1 takes rows 3 and 4 into its rows 1 and 2.
        const int first = 1 + s * perSheet;
        const int end = std::min(rows.rows, first + perSheet);
        for (int r = first; r < end; ++r) {
            // Cancel is read at table rows that are multiples of 4096; the workbook is closed
            // before its file is removed.
            if (cancel && (r & 4095) == 0 && cancel->load()) {
                workbook_close(book);
                QFile::remove(temp.fileName());
                throw ExportCancelled();
            }
            writeRow(r, lxw_row_t(1 + r - first));
        }
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(temp.fileName());
        throw XlsError(QStringLiteral("无法写入文件 %1：%2")
                           .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
    }
    // A cancel that arrives while the workbook closes is still honoured before the file takes
    // path's place.
    if (cancel && cancel->load()) {
        QFile::remove(temp.fileName());
        throw ExportCancelled();
    }
    // The temporary lies in the target's folder, so rename replaces path in one step, and readers
    // see the old file or the new one whole.
    if (::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString reason = SystemError::text(errno);
        QFile::remove(temp.fileName());
        throw XlsError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    }
    // After the rename the file is path's, so the QTemporaryFile no longer removes it.
    temp.setAutoRemove(false);
    // The workbook is the user's document like any other, not a private temporary file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace

// An ExportCancelled becomes Cancelled; any other std::exception becomes Failed, with its what()
// text in *error.
extern "C" Q_DECL_EXPORT int quillet_write_xlsx(const XlsxWriter::Request* request, QString* error)
{
    try {
        writeWorkbook(*request->path, *request->table, *request->widths, *request->sheetName, request->rowsPerSheet,
                      request->cancel);
        return XlsxWriter::Written;
    } catch (const ExportCancelled&) {
        return XlsxWriter::Cancelled;
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return XlsxWriter::Failed;
    }
}
