/*
 * Runs a dialog modally, or hands it to an installed handler whose result replaces exec().
 */
#include "ui/common/Modal.h"

namespace Modal {

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

int exec(QDialog* dialog)
{
    if (handler())
        return handler()(dialog);
    return dialog->exec();
}

} // namespace Modal
