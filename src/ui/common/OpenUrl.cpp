/*
 * Opens a URL with the desktop's default application, or passes it to an installed handler
 * instead.
 */
#include "ui/common/OpenUrl.h"

#include <QDesktopServices>

namespace OpenUrl {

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

void open(const QUrl& url)
{
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace OpenUrl
