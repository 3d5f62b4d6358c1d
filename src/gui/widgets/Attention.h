#pragma once
// What the program says unasked (the start-up upgrade question, a failed backup) waits until the
// user is with it: its window shown with nothing open over it, and the program the active
// application. While the user is elsewhere it takes nothing from them: it asks once for their
// attention, through the desktop's notice where the session has a notification service (a click on
// it brings the window forward), and by the urgency hint of the window's entry in the task bar (on
// X11 both the window state and the urgency flag of its hints), taken back once the user is back.
#include <QString>

class QWidget;

namespace Attention {

// Whether the user is with window now (see above). When not, and window is free but the program is
// not the active application, asks once for their attention with summary and body (asked says
// whether it was asked already for this; it is set then).
bool ready(QWidget* window, const QString& summary, const QString& body, bool& asked);
// Sets or clears the urgency flag of window's X11 hints; nothing elsewhere.
void setUrgent(QWidget* window, bool urgent);

} // namespace Attention
