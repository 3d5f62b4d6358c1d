// Spreadsheet statements, through the module that reads them.
#include "core/modules/sheets/Sheets.h"

#include "core/ledger/Ledger.h"
#include "core/store/StoreError.h"
#include "core/modules/Module.h"

namespace Sheets {

// Compares only the start of head, the Xlsx mark first; an empty head, or one shorter than a mark,
// gives -1.
int kindOf(const QByteArray& head)
{
    if (head.startsWith("PK\x03\x04"))
        return Xlsx;
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return Xls;
    return -1;
}

void read(const QString& path, Kind kind, QList<QStringList>& rows, QList<int>& lines, QString& sheet,
          const std::atomic_bool* cancel)
{
    QString why;
    // The reader module's entry is resolved through Module::entry; when it cannot be loaded, why
    // holds the reason, which goes into the message.
    const auto module =
        reinterpret_cast<ReadSheet>(Module::entry(QStringLiteral("quillet_sheets"), QUILLET_SHEETS_ENTRY, &why));
    if (!module)
        throw StoreError(
            QStringLiteral("程序读取表格文件的模块无法载入（%1），请重新安装本程序，或把明细另存为 CSV 文件后再导入。")
                .arg(why));
    const Request request{&path, int(kind), cancel, &rows, &lines, &sheet};
    QString error;
    // The module fills rows, lines and sheet through the pointers in request. Read returns,
    // Cancelled raises Ledger::Cancelled, and any other answer raises a StoreError with the
    // module's own text.
    switch (module(&request, &error)) {
    case Read:
        return;
    case Cancelled:
        throw Ledger::Cancelled();
    default:
        throw StoreError(error);
    }
}

} // namespace Sheets
