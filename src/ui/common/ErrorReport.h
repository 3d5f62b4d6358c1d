#pragma once
// The program's one error report: an error raised inside a screen operation ends that operation
// and its message is shown here. Handlers connected through guarded() never let it escape into
// Qt's event loop.
#include <QObject>
#include <exception>
#include <functional>

namespace ErrorReport {

// Shows the error's message (the store's own message for a store error).
void show(const std::exception& e);

// Runs work; an error it raises is shown and the work ends there. False when it failed.
bool guard(const std::function<void()>& work);

// Wraps a handler so that it runs under guard().
template <typename F> auto guarded(F&& f)
{
    return [f = std::forward<F>(f)](auto&&... args) { guard([&] { f(std::forward<decltype(args)>(args)...); }); };
}

// Connects signal to a member handler of receiver that runs under guard().
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection connect(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] { guard([&] { (receiver->*handler)(); }); });
}

} // namespace ErrorReport
