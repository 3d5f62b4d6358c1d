#pragma once
// How the program's windows take input: the Enter key, text the store can keep, an editor's layout.

#include <QString>

class QAbstractButton;
class QFormLayout;
class QWidget;

namespace Forms {

// Keys of a window as a desktop user expects them: Enter presses the focused button, or else
// defaultButton (when given, visible and enabled). Esc closes a dialog as it always does.
void keyboard(QWidget* window, QAbstractButton* defaultButton = nullptr);
// Keeps every text field under root (line edits, editable lists, notes) to text the store can keep,
// as the user types or pastes: see CleanText::stored; notes keep their line breaks.
void cleanInput(QWidget* root);
// Lays an editor out: its form on top, then the save and close buttons at the bottom right; Enter
// saves, and its fields keep to text the store can keep (cleanInput).
void editorLayout(QWidget* editor, QFormLayout* form, QWidget* save, QWidget* close);

} // namespace Forms
