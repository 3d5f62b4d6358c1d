#include "gui/widgets/RecordFlows.h"

#include "core/util/Money.h"
#include "core/util/XlsWriter.h"
#include "core/modules/xlsx/XlsxWriter.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/StrGrid.h"

#include "core/util/mylib.h"
#include <QFileInfo>

namespace RecordFlows {

namespace {
// Grids up to this many rows are written at once; longer ones behind a progress window.
constexpr int kQuickExportRows = 20000;
} // namespace

void finish(QDialog* editor, int whatdo, const std::function<void()>& add, const std::function<bool()>& update)
{
    if (whatdo == 1) {
        add();
        MsgBox::notice(editor, QStringLiteral("添加成功"));
        editor->accept();
        return;
    }
    if (!update()) {
        MsgBox::notice(editor, QStringLiteral("未找到相应的记录"));
        return;
    }
    MsgBox::notice(editor, QStringLiteral("修改成功"));
    editor->accept();
}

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

double writeTotal(StrGrid* grid, int col, const QColor& colour)
{
    QList<qint64> amounts;
    const int last = grid->rowCountAll() - 1;
    for (int r = 1; r < last; ++r)
        if (const std::optional<qint64> a = grid->amount(col, r))
            amounts << *a;
    const Money::Total total = Money::total(amounts);
    grid->setCell(col, last, total.text);
    grid->setCellColor(col, last, colour);
    grid->fitColumn(col);
    return total.value;
}

namespace {
// The largest integer every smaller one of which a double holds exactly (2^53).
constexpr qint64 kExactInDouble = qint64(1) << 53;
} // namespace

void exportGrid(QWidget* parent, StrGrid* grid, const QList<int>& amountColumns)
{
    const QString path = FileChooser::saveFile(parent, QStringLiteral("请输入要保存的文件名"),
                                               QStringLiteral("Excel 97-2003 工作簿 (*.xls);;Excel 工作簿 (*.xlsx)"),
                                               QStringLiteral("xls"));
    if (path.isEmpty())
        return;
    QList<int> columns;
    QList<int> widths;
    for (int c = 0; c < grid->colCount(); ++c)
        if (!grid->colHidden(c)) {
            columns << c;
            widths << grid->columnWidth(c);
        }
    const bool xlsx = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    // The cells are read from the grid's rows as they are shown; the progress window keeps them
    // from changing while a worker thread reads them.
    const GridModel* model = grid->grid();
    const int rowCount = grid->rowCountAll();
    // Each cell is read from the grid as it is written, not copied into a list first. An amount the
    // grid holds as a number is written from it: the same value its text would give, as long as the
    // ten-thousandths fit a double exactly.
    auto work = [&](const std::atomic_bool* cancel, const LongTask::Work* task) {
        XlsTable table;
        table.rows = rowCount;
        table.columns = int(columns.size());
        table.cell = [&](int r, int column, XlsCell& into) {
            const int c = columns[column];
            // How far the rows have come, now and then.
            if (task && column == 0 && (r & 4095) == 0)
                task->progress(r, rowCount);
            if (r == 0) {
                into.text = model->header(c);
                return;
            }
            // The .xlsx writer looks at cancel itself, between rows.
            if (!xlsx && cancel && column == 0 && (r & 4095) == 0 && cancel->load())
                throw ExportCancelled();
            into.number = amountColumns.contains(c);
            if (into.number && model->kind(c) == GridModel::Amount)
                if (const std::optional<qint64> v = model->value(c, r - 1); v && qAbs(*v) <= kExactInDouble) {
                    into.value = double(*v) / double(Money::kScale);
                    return;
                }
            // Row numbers, days and keys go as the characters they are shown with, no string made.
            if (!into.number && (into.asciiLength = model->asciiText(c, r - 1, into.ascii)) > 0)
                return;
            into.text = model->text(c, r - 1);
        };
        if (xlsx)
            XlsxWriter::write(path, table, widths, QStringLiteral("Sheet1"), XlsxWriter::kMaxRows, cancel);
        else
            XlsWriter::write(path, table, widths, QStringLiteral("Sheet1"), cancel);
    };
    if (rowCount <= kQuickExportRows) {
        work(nullptr, nullptr);
        return;
    }
    // A stopped export writes nothing, and the user who stopped it is told nothing more.
    (void)LongTask::runStoppable(
        parent, QStringLiteral("正在导出%1行到 %2，请稍候…").arg(rowCount - 1).arg(QFileInfo(path).fileName()),
        [&](const LongTask::Work& task) {
            try {
                work(&task.cancel(), &task);
                return true;
            } catch (const ExportCancelled&) {
                return false;
            }
        });
}

} // namespace RecordFlows
