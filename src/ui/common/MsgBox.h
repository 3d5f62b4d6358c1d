#pragma once
// Every message box of the program goes through here, so that a test can record it and answer it.
#include <QMessageBox>
#include <QString>
#include <functional>

namespace MsgBox {

struct Request
{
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

// Plain notice: the text and an OK button under the application's title.
void notice(const QString& text);
// Prompt notice: caption "提示", question-mark icon, OK.
void prompt(const QString& text);
// Confirmation before a deletion: caption "删除确认", Yes and No; true only for Yes.
bool confirm(const QString& text);
// Error report: the store's or the system's message under the application's title.
void error(const QString& text);
// Warning under the application's title.
void warning(const QString& text);

} // namespace MsgBox
