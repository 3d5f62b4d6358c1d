#pragma once
// The program's buttons and date edits, made the same way on every screen.
#include <QString>

class QAbstractButton;
class QPixmap;
class QSize;
class QDateEdit;
class QFormLayout;
class QToolButton;
class QWidget;

namespace Widgets {

// A text button named name; at least minWidth pixels wide (and fixed to it when fixedWidth).
QToolButton* button(QWidget* parent, const char* name, const QString& caption, int minWidth = 90,
                    bool fixedWidth = false);
// Lays an editor out: its form on top, then the save and close buttons at the bottom right; Enter
// saves, and its fields keep to text the store can keep (cleanInput).
void editorLayout(QWidget* editor, QFormLayout* form, QWidget* save, QWidget* close);
// Keeps every text field under root (line edits, editable lists, notes) to text the store can keep,
// as the user types or pastes: see Tmylib::cleanText; notes keep their line breaks.
void cleanInput(QWidget* root);
// Keys of a window as a desktop user expects them: Enter presses the focused button, or else
// defaultButton (when given, visible and enabled). Esc closes a dialog as it always does.
void keyboard(QWidget* window, QAbstractButton* defaultButton = nullptr);
// A picture of ours (an SVG resource) drawn at size, or at its own size when size is empty.
QPixmap svgPixmap(const QString& resource, const QSize& size);
// A date edit showing "yyyy-mm-dd", with a calendar to choose from, set to today.
QDateEdit* dateEdit(QWidget* parent, const char* name);

} // namespace Widgets
