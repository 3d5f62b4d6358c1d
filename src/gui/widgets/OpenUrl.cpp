#include "gui/widgets/OpenUrl.h"

#include "gui/widgets/Seam.h"

#include <QDesktopServices>

namespace OpenUrl {

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

void open(const QUrl& url)
{
    if (seamHandler<Handler>())
        seamHandler<Handler>()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace OpenUrl
