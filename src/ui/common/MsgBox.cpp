/*
 * Builds each message box from a caption, text, icon and buttons, and shows it modally over the
 * active window. When a handler is installed, the handler receives the request and supplies the
 * pressed button instead.
 */
#include "ui/common/MsgBox.h"

#include <QApplication>

namespace MsgBox {

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}

QString appTitle()
{
    return QApplication::applicationDisplayName();
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

QMessageBox::StandardButton show(const Request& request)
{
    if (handler())
        return handler()(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, QApplication::activeWindow());
    // exec() returns the pressed standard button as an int, and the cast recovers it.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void notice(const QString& text)
{
    show({appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok});
}

void prompt(const QString& text)
{
    show({QStringLiteral("提示"), text, QMessageBox::Question, QMessageBox::Ok});
}

bool confirm(const QString& text)
{
    // Any answer other than Yes gives false.
    return show({QStringLiteral("删除确认"), text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No}) ==
           QMessageBox::Yes;
}

void error(const QString& text)
{
    show({appTitle(), text, QMessageBox::Critical, QMessageBox::Ok});
}

void warning(const QString& text)
{
    show({appTitle(), text, QMessageBox::Warning, QMessageBox::Ok});
}

} // namespace MsgBox
