#pragma once
// DesktopNotice: the desktop's own notification service (org.freedesktop.Notifications on the
// session bus). In a Wayland session a program may not place, slide or keep its own windows above
// others, so the notifier hands its messages to the desktop there; elsewhere it does so for the
// messages that come while the user is in another program. Each keeps its text, and a click on it
// is the popup's click.
#include "gui/widgets/notifier/MsgTypes.h"

#include <QString>

class QWidget;
class TMsgForm;

namespace DesktopNotice {

// Whether the session bus has the desktop's service (running, or one the bus can start).
bool available();
// Whether the notifier's messages go to the desktop's service: in a Wayland session (whether the
// program runs on Wayland or through XWayland), when the service is available. Elsewhere the
// popup shows them.
bool wanted();

// Sends the message of popup, which stays hidden and stands for it: the desktop's default action
// runs the popup's message click (TMsgForm::L_MsgClick), a dismissal by the user its closedByUser,
// and the popup is deleted when the message closes (and the message withdrawn when the popup goes
// first). Should the desktop refuse it, the popup shows itself as usual after all.
void send(TMsgForm* popup, const QString& summary, MsgTypes::TMsgKind kind, bool autoClose, int delaySeconds);

// Tells the desktop that the program has something to say while the user is elsewhere: a click on
// the notice brings window forward (with the activation token the desktop gives), where the
// program then says it. The notice is withdrawn when window is destroyed or the program ends.
void attention(QWidget* window, const QString& summary, const QString& body);

} // namespace DesktopNotice
