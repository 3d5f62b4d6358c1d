#pragma once
// Showing a dialog modally goes through here, so that a test can fill and press it instead.
#include <QDialog>
#include <functional>

namespace Modal {

using Handler = std::function<int(QDialog*)>;

// Replaces the real modal display by handler; an empty handler brings it back.
void setHandler(Handler handler);

// Shows dialog modally and returns its result code.
int exec(QDialog* dialog);

// Whether window is shown with nothing open over it that the user is busy with: no modal dialog, no
// popup menu, no long task's progress window. Something the program wants to say unasked waits
// for this.
bool nothingOver(const QWidget* window);

} // namespace Modal
