/*
 * Restarts through a seam: a set handler takes the request; otherwise program starts detached and
 * this copy's event loop quits.
 */
#include "gui/widgets/Restart.h"

#include "gui/widgets/Seam.h"

#include <QCoreApplication>
#include <QProcess>

namespace Restart {

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

void request(const QString& program)
{
    if (seamHandler<Handler>()) {
        seamHandler<Handler>()(program);
        return;
    }
    QProcess::startDetached(program, {});
    QCoreApplication::quit();
}

} // namespace Restart
