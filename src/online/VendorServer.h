#pragma once
// The vendor's web server: the one host every online request goes to.
#include <QUrl>

namespace VendorServer {

// The server's address: QUILLET_VENDOR_URL from the environment when set, else the build setting.
QUrl base();
// The address of path (starting with "/") on the server.
QUrl url(const QString& path);

} // namespace VendorServer
