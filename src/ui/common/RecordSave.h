#pragma once
// The end of every record editor's save: add or change, say so, and close.
#include <QDialog>
#include <functional>

namespace RecordSave {

// whatdo 1 runs add, shows "添加成功" and closes the editor; any other value runs update, which
// returns false when the record is gone ("未找到相应的记录", the editor stays open), else shows
// "修改成功" and closes the editor.
void finish(QDialog* editor, int whatdo, const std::function<void()>& add, const std::function<bool()>& update);

} // namespace RecordSave
