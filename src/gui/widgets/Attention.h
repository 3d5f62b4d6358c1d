#pragma once
// What the program says unasked (the start-up upgrade question, a failed backup) waits until the
// user is with it: its window shown with nothing open over it, and the program the active
// application. While the user is elsewhere it takes nothing from them: it asks once for their
// attention, through the desktop's notice where the session has a notification service (a click on
// it brings the window forward), else by the urgency hint of the window's entry in the task bar.
#include <QString>

class QWidget;

namespace Attention {

// Whether the user is with window now (see above). When not, and window is free but the program is
// not the active application, asks once for their attention with summary and body (asked says
// whether it was asked already for this; it is set then).
bool ready(QWidget* window, const QString& summary, const QString& body, bool& asked);

} // namespace Attention
