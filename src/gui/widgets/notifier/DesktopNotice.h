#pragma once
// DesktopNotice: the desktop's own notification service (org.freedesktop.Notifications on the
// session bus). On native Wayland a program may not place, slide or keep its own windows above
// others, so the notifier hands its messages to the desktop there: each keeps its text, and a click
// on it is the popup's click.
#include "gui/widgets/notifier/MsgTypes.h"

#include <QString>

class TMsgForm;

namespace DesktopNotice {

// Whether messages go to the desktop's service: on the Wayland platform, when the session bus has
// the service (running, or one the bus can start).
bool wanted();

// Sends the message of popup, which stays hidden and stands for it: the desktop's default action
// runs the popup's message click (TMsgForm::L_MsgClick), a dismissal by the user its closedByUser,
// and the popup is deleted when the message closes (and the message withdrawn when the popup goes
// first). Should the desktop refuse it, the popup shows itself as usual after all.
void send(TMsgForm* popup, const QString& summary, MsgTypes::TMsgKind kind, bool autoClose, int delaySeconds);

} // namespace DesktopNotice
