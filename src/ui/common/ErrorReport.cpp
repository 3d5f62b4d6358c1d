/*
 * Reports errors from screen work in a message box, preferring a store error's own message over
 * what().
 */
#include "ui/common/ErrorReport.h"

#include "store/StoreError.h"
#include "ui/common/MsgBox.h"

namespace ErrorReport {

void show(const std::exception& e)
{
    if (const auto* store = dynamic_cast<const StoreError*>(&e))
        MsgBox::error(store->message());
    else
        MsgBox::error(QString::fromUtf8(e.what()));
}

bool guard(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        show(e);
    } catch (...) {
        // Anything not derived from std::exception still ends the work and gets a fixed text.
        MsgBox::error(QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace ErrorReport
