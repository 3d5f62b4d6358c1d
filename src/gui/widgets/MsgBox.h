#pragma once
// Every message box of the program goes through here, so that a test can record it and answer it.
// Each box belongs to the window that asked for it: it is centred on that window and stays above it.
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

namespace MsgBox {

struct Request
{
    QPointer<QWidget> owner; // the widget that asked; its window owns the box (none: no owner)
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

using Handler = std::function<QMessageBox::StandardButton(const Request&)>;

// Replaces the real boxes by handler; an empty handler brings the real boxes back.
void setHandler(Handler handler);

// Shows a box and returns the button pressed.
QMessageBox::StandardButton show(const Request& request);
// The real box of a request, owned by the owner's window, wide enough for its whole title.
std::unique_ptr<QMessageBox> makeBox(const Request& request);

// Plain notice: the text and an OK button under the application's title.
void notice(QWidget* owner, const QString& text);
// Prompt notice: caption "提示", question-mark icon, OK.
void prompt(QWidget* owner, const QString& text);
// Confirmation before a deletion: caption "删除确认", no icon, Yes and No; true only for Yes.
bool confirm(QWidget* owner, const QString& text);
// Error report: the store's or the system's message under the application's title.
void error(QWidget* owner, const QString& text);
// Warning under the application's title.
void warning(QWidget* owner, const QString& text);

} // namespace MsgBox
