#pragma once
// Every address the program hands to the desktop (a web page in the default browser) goes through
// here, so that a test sees what would be opened and nothing is started.
#include <QUrl>
#include <functional>

namespace OpenUrl {

using Handler = std::function<void(const QUrl&)>;

// Replaces the desktop by handler; an empty handler brings the desktop back.
void setHandler(Handler handler);
// Opens url with the desktop's default program for it.
void open(const QUrl& url);

} // namespace OpenUrl
