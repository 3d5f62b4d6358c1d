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

// Whether the desktop session is a Wayland one, whether the program runs on it natively or through
// XWayland (told by the session's environment, so also before the application exists).
inline bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace Platform
