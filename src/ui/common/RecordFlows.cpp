/*
 * Shared steps of the record screens, working on a StrGrid: picking the id of the chosen row to
 * edit, deleting the chosen record after confirmation, writing a column total into the last row,
 * and exporting the visible columns to an xls or xlsx file.
 */
#include "ui/common/RecordFlows.h"

#include "ui/common/FileChooser.h"
#include "ui/common/MsgBox.h"
#include "ui/common/StrGrid.h"
#include "util/Money.h"
#include "util/XlsWriter.h"
#include "util/XlsxWriter.h"

#include "util/mylib.h"
#include <QFileInfo>

namespace RecordFlows {

std::optional<QString> chosenForEdit(StrGrid* grid, int idColumn)
{
    const QString id = grid->currentCell(idColumn);
    if (Tmylib::trim(id).isEmpty()) {
        MsgBox::notice(grid, QStringLiteral("本行不可编辑修改"));
        return std::nullopt;
    }
    return id;
}

void deleteChosen(StrGrid* grid, int idColumn, const std::function<void(qint64)>& remove,
                  const std::function<void()>& refill)
{
    bool ok = false;
    // The id must parse as a whole number after trimming, so an empty cell or no chosen row stops
    // here.
    const qint64 id = Tmylib::trim(grid->currentCell(idColumn)).toLongLong(&ok);
    if (!ok) {
        MsgBox::notice(grid, QStringLiteral("选中行无数据可删除哦"));
        return;
    }
    if (!MsgBox::confirm(grid, QStringLiteral("确定要删除选定行数据吗?")))
        return;
    remove(id);
    refill();
    MsgBox::notice(grid, QStringLiteral("删除完毕"));
}

void writeTotal(StrGrid* grid, int col, const QColor& colour)
{
    QList<qint64> amounts;
    // Rows 1 to last-1 are summed, which leaves out header row 0 and the last row that receives
    // the total. Cells without a stored exact amount are skipped. With rowCountAll 5, rows 1 to 3
    // are read and row 4 is written.
    const int last = grid->rowCountAll() - 1;
    for (int r = 1; r < last; ++r)
        if (const std::optional<qint64> a = grid->amount(col, r))
            amounts << *a;
    grid->setCell(col, last, Money::sumText(amounts));
    grid->setCellColor(col, last, colour);
    grid->fitColumn(col);
}

void exportGrid(QWidget* parent, StrGrid* grid, const QList<int>& amountColumns)
{
    const QString path = FileChooser::saveFile(parent, QStringLiteral("请输入要保存的文件名"),
                                               QStringLiteral("Excel 97-2003 工作簿 (*.xls);;Excel 工作簿 (*.xlsx)"),
                                               QStringLiteral("xls"));
    if (path.isEmpty())
        return;
    QList<QList<XlsCell>> rows;
    QList<int> widths;
    for (int c = 0; c < grid->colCount(); ++c)
        if (!grid->colHidden(c))
            widths << grid->columnWidth(c);
    for (int r = 0; r < grid->rowCountAll(); ++r) {
        QList<XlsCell> row;
        for (int c = 0; c < grid->colCount(); ++c) {
            if (grid->colHidden(c))
                continue;
            // Header row 0 is always plain text; below it, only cells in amountColumns are flagged
            // as amounts.
            row << XlsCell{grid->cell(c, r), r > 0 && amountColumns.contains(c)};
        }
        rows << row;
    }
    // Only an xlsx suffix, in any letter case, goes to the xlsx writer; every other path is
    // written as xls.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        XlsxWriter::write(path, rows, widths);
    else
        XlsWriter::write(path, rows, widths);
}

} // namespace RecordFlows
