#include "gui/widgets/Attention.h"

#include "gui/widgets/Modal.h"
#include "gui/widgets/notifier/DesktopNotice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <QWidget>

namespace Attention {

void setUrgent(QWidget* window, bool urgent)
{
    // The urgency flag of an X11 window's WM_HINTS (its first field's bit 8): Qt asks for attention
    // through _NET_WM_STATE_DEMANDS_ATTENTION alone, which some window managers (sway's XWayland
    // among them) leave aside.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->windowHandle())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    constexpr uint32_t kUrgency = 1u << 8;
    uint32_t hints[9] = {};
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr)) {
        const int length = xcb_get_property_value_length(reply);
        std::memcpy(hints, xcb_get_property_value(reply), size_t(std::clamp(length, 0, int(sizeof hints))));
        std::free(reply);
    }
    const uint32_t flags = urgent ? (hints[0] | kUrgency) : (hints[0] & ~kUrgency);
    if (flags == hints[0])
        return;
    hints[0] = flags;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_flush(connection);
}

bool ready(QWidget* window, const QString& summary, const QString& body, bool& asked)
{
    if (!Modal::nothingOver(window))
        return false;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        // The user is back: the window no longer asks.
        if (asked)
            setUrgent(window, false);
        return true;
    }
    if (!asked) {
        asked = true;
        QApplication::alert(window);
        setUrgent(window, true);
        if (DesktopNotice::available())
            DesktopNotice::attention(window, summary, body);
    }
    return false;
}

} // namespace Attention
