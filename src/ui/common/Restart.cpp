/*
 * Restarts the program by launching program detached and quitting this instance, unless an
 * installed handler takes the request instead.
 */
#include "ui/common/Restart.h"

#include <QCoreApplication>
#include <QProcess>

namespace Restart {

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

void request(const QString& program)
{
    if (handler()) {
        handler()(program);
        return;
    }
    QProcess::startDetached(program, {});
    QCoreApplication::quit();
}

} // namespace Restart
