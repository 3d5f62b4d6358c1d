/*
 * Shows any exception over its owner, a StoreError by its own message and anything that is not a
 * std::exception as an unknown error, so guard reports the error and returns false instead of
 * letting it through.
 */
#include "gui/widgets/ErrorReport.h"

#include "core/store/StoreError.h"
#include "gui/widgets/MsgBox.h"

namespace ErrorReport {

void show(QWidget* owner, const std::exception& e)
{
    if (const auto* store = dynamic_cast<const StoreError*>(&e))
        MsgBox::error(owner, store->message());
    else
        MsgBox::error(owner, QString::fromUtf8(e.what()));
}

bool guard(QWidget* owner, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        show(owner, e);
    } catch (...) {
        MsgBox::error(owner, QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace ErrorReport
