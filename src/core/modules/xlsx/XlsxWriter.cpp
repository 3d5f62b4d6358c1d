/*
 * Runs in the program and hands .xlsx writing to the loaded module. It resolves the module's
 * entry, packs the arguments as pointers to the caller's own objects in a Request, and turns the
 * module's answer back into a return, ExportCancelled or XlsError.
 */
#include "core/modules/xlsx/XlsxWriter.h"

#include "core/modules/Module.h"

#include <QDir>

namespace XlsxWriter {

void write(const QString& path, const QList<QList<XlsCell>>& rows, const QList<int>& widths, const QString& sheetName,
           int rowsPerSheet, const std::atomic_bool* cancel)
{
    // The list of rows is first made into an XlsTable by tableOf, so both overloads reach the
    // module the same way.
    write(path, tableOf(rows), widths, sheetName, rowsPerSheet, cancel);
}

void write(const QString& path, const XlsTable& table, const QList<int>& widths, const QString& sheetName,
           int rowsPerSheet, const std::atomic_bool* cancel)
{
    QString why;
    const auto module =
        reinterpret_cast<WriteXlsx>(Module::entry(QStringLiteral("quillet_xlsx"), QUILLET_XLSX_ENTRY, &why));
    // A module that cannot be loaded fails the write before the module is called, with the
    // loader's reason from why.
    if (!module)
        throw XlsError(QStringLiteral("无法写入文件 %1：程序的 .xlsx 模块无法载入（%2），请重新安装本程序。")
                           .arg(QDir::toNativeSeparators(path), why));
    const Request request{&path, &table, &widths, &sheetName, rowsPerSheet, cancel};
    QString error;
    switch (module(&request, &error)) {
    case Written:
        return;
    case Cancelled:
        throw ExportCancelled();
    default:
        throw XlsError(error);
    }
}

} // namespace XlsxWriter
