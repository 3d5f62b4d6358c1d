/*
 * Ends a record editor's save. It runs add or update according to whatdo, shows the outcome, and
 * accepts the dialog only when the save took effect.
 */
#include "ui/common/RecordSave.h"

#include "ui/common/MsgBox.h"

namespace RecordSave {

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

} // namespace RecordSave
