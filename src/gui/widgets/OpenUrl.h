#pragma once
// Every address the program hands to the desktop (a web page in the default browser) goes through
// here, so that a test sees what would be opened and nothing is started.
#include <QUrl>
#include <QWidget>
#include <functional>

namespace OpenUrl {

// Opens an address; whether it could.
using Handler = std::function<bool(const QUrl&)>;

// Replaces the desktop by handler; an empty handler brings the desktop back.
void setHandler(Handler handler);
// Opens url with the desktop's default program for it; false when no program could be started.
bool open(const QUrl& url);
// As open, for a command the user gave over owner: when nothing could be started, the user is told
// so in Chinese, with the address to open by hand.
void openOrSay(QWidget* owner, const QUrl& url);

} // namespace OpenUrl
