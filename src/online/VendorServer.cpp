/*
 * Gives the vendor server's address, taken from the QUILLET_VENDOR_URL environment variable when
 * set and the built-in one otherwise, and joins paths onto it.
 */
#include "online/VendorServer.h"

#include "QuilletConfig.h"

namespace VendorServer {

QUrl base()
{
    const QString fromEnv = qEnvironmentVariable("QUILLET_VENDOR_URL");
    return QUrl(fromEnv.isEmpty() ? QStringLiteral(QUILLET_VENDOR_URL) : fromEnv);
}

QUrl url(const QString& path)
{
    QUrl u = base();
    QString basePath = u.path();
    // Drops one trailing slash, so a base path "/x/" with "/a" gives "/x/a", not "/x//a".
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    u.setPath(basePath + path);
    return u;
}

} // namespace VendorServer
