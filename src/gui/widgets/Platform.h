#pragma once
// The window system the program runs on, as Qt chose it for this run.
#include <QGuiApplication>

namespace Platform {

// Whether the program runs as a native Wayland client (not through XWayland), where the compositor
// places windows and gives the keyboard itself.
inline bool nativeWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace Platform
