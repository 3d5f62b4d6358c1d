#pragma once
// The flows of the program's records: every editor's save (accounts, income entries, investments),
// and what the ledger's record grids share (income entries, investments): open a record's editor,
// choose a record, confirm and delete it, write a total row, export the grid.
#include "gui/widgets/Modal.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class StrGrid;
class QWidget;

namespace RecordFlows {

// The end of every record editor's save. whatdo 1 runs add, shows "添加成功" and closes the
// editor; any other value runs update, which returns false when the record is gone
// ("未找到相应的记录", the editor stays open), else shows "修改成功" and closes the editor.
void finish(QDialog* editor, int whatdo, const std::function<void()>& add, const std::function<bool()>& update);

// Opens an entry or investment editor over parent: adding for a null id ("确定增加"), else
// editing record id ("确定修改").
template <typename Editor> void openEditor(QWidget* parent, const QString& id)
{
    Editor editor(parent);
    const bool adding = id.isNull();
    if (!adding)
        editor.pubid = id;
    editor.whatdo = adding ? 1 : 2;
    editor.sb1->setText(adding ? QStringLiteral("确定增加") : QStringLiteral("确定修改"));
    editor.setini();
    if (!adding)
        editor.readini(id);
    Modal::exec(&editor);
}

// The key in column idColumn of the chosen row; says "本行不可编辑修改" when the row has none.
std::optional<QString> chosenForEdit(StrGrid* grid, int idColumn);

// Opens the editor to add a record, then refills the grid.
template <typename Editor> void add(QWidget* parent, const std::function<void()>& refill)
{
    openEditor<Editor>(parent, QString());
    refill();
}

// Opens the editor on the chosen row's record, then refills the grid; refused for a row without one.
template <typename Editor>
void editChosen(QWidget* parent, StrGrid* grid, int idColumn, const std::function<void()>& refill)
{
    const std::optional<QString> id = chosenForEdit(grid, idColumn);
    if (!id)
        return;
    openEditor<Editor>(parent, *id);
    refill();
}
// Deletes the record of the chosen row after confirmation, then refills and says "删除完毕";
// "选中行无数据可删除哦" when the row holds no record.
void deleteChosen(StrGrid* grid, int idColumn, const std::function<void(qint64)>& remove,
                  const std::function<void()>& refill);
// Sums the amounts of column col's data rows exactly into the total row, on a coloured background,
// and widens the column to show every amount whole. Returns the total.
double writeTotal(StrGrid* grid, int col, const QColor& colour);
// Writes the grid, as shown, to an .xls file the user chooses; amount columns as numbers.
void exportGrid(QWidget* parent, StrGrid* grid, const QList<int>& amountColumns);

} // namespace RecordFlows
