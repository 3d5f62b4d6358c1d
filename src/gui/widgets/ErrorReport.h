#pragma once
// The program's one error report: an error raised inside a screen operation ends that operation
// and its message is shown here, over the window whose operation failed. Pages and dialogs connect
// their handlers through connect() below, so that no error escapes into Qt's event loop; nothing
// else in the screens catches.
#include <QObject>
#include <QWidget>
#include <exception>
#include <functional>

namespace ErrorReport {

// Shows the error's message (the store's own message for a store error) over owner's window.
void show(QWidget* owner, const std::exception& e);

// Runs work; an error it raises is shown over owner's window and the work ends there. False when
// it failed.
bool guard(QWidget* owner, const std::function<void()>& work);

// Connects signal to a member handler of receiver that runs under guard(), its errors shown over
// owner's window.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection connect(Sender* sender, Signal signal, QWidget* owner, Receiver* receiver,
                                void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver,
                            [owner, receiver, handler] { guard(owner, [&] { (receiver->*handler)(); }); });
}

// As above, for a handler of a window: its errors are shown over that window.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection connect(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)())
{
    return connect(sender, signal, receiver, receiver, handler);
}

} // namespace ErrorReport
