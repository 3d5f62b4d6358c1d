#pragma once
// Ending this copy of the program and starting the program again (after an upgrade). Everything
// goes through here, so that a test sees the request and its own process goes on.
#include <QString>
#include <functional>

namespace Restart {

using Handler = std::function<void(const QString& program)>;

// Replaces the restart by handler; an empty handler brings the plain one back (start program,
// end this copy's event loop). The start-up sets a handler that first gives up the program's
// single-instance slot.
void setHandler(Handler handler);
// Starts program and ends this copy.
void request(const QString& program);

} // namespace Restart
