#pragma once
// Showing a dialog modally goes through here, so that a test can fill and press it instead.
#include <QDialog>
#include <functional>

namespace Modal {

using Handler = std::function<int(QDialog*)>;

// Replaces the real modal display by handler; an empty handler brings it back.
void setHandler(Handler handler);

// Shows dialog modally and returns its result code; it opens centred on its owner's window.
int exec(QDialog* dialog);

// Centres window on owner's window as it is shown, and again whenever its size changes: the middle
// of its content on the middle of the owner's, whatever the window manager's frames (a frame whose
// size the program can only guess before a window is shown would leave it off centre), at a place
// the window manager is told to keep.
void centreOnOwner(QWidget* window, QWidget* owner);

// Whether window is shown with nothing open over it that the user is busy with: no modal dialog, no
// popup menu, no long task's progress window. Something the program wants to say unasked waits
// for this.
bool nothingOver(const QWidget* window);

} // namespace Modal
