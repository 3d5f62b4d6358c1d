// The notifier's messages through the desktop's notification service.
#include "gui/widgets/notifier/DesktopNotice.h"

#include "gui/widgets/notifier/MsgFrm.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The reason NotificationClosed gives when the user dismissed the message.
const uint kDismissedByUser = 2;

QDBusMessage method(const QString& name)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
}

// The messages on the desktop now, by the id it gave them, with the popups that stand for them.
class Messages : public QObject
{
    Q_OBJECT
public:
    static Messages& instance()
    {
        static auto* messages = new Messages;
        return *messages;
    }

    void add(uint id, TMsgForm* popup)
    {
        m_open.insert(id, popup);
        // A popup closed by the program (a newer reminder replaces it) withdraws its message.
        connect(popup, &QObject::destroyed, this, [this, id] {
            if (m_open.remove(id))
                withdraw(id);
        });
        // What the desktop said of the message before its id came back is acted on now.
        const QList<Early> early = m_early.take(id);
        for (const Early& e : early)
            e.closed ? notificationClosed(id, e.reason) : actionInvoked(id, QStringLiteral("default"));
    }

    // Takes message id off the desktop.
    static void withdraw(uint id)
    {
        QDBusMessage close = method(QStringLiteral("CloseNotification"));
        close << id;
        QDBusConnection::sessionBus().asyncCall(close);
    }

    // Whether the service marks text up: its body is then escaped, so that it reads as written.
    bool marksUp()
    {
        if (!m_capabilitiesAsked) {
            m_capabilitiesAsked = true;
            const QDBusMessage reply =
                QDBusConnection::sessionBus().call(method(QStringLiteral("GetCapabilities")), QDBus::Block, 2000);
            m_markup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
        }
        return m_markup;
    }

private:
    Messages()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
    }

private slots:
    void actionInvoked(uint id, const QString& action)
    {
        if (action != QLatin1String("default"))
            return;
        if (!m_open.contains(id))
            keepEarly(id, {false, 0});
        else if (TMsgForm* popup = m_open.value(id))
            popup->L_MsgClick();
    }

    void notificationClosed(uint id, uint reason)
    {
        if (!m_open.contains(id)) {
            keepEarly(id, {true, reason});
            return;
        }
        const QPointer<TMsgForm> popup = m_open.take(id);
        if (!popup)
            return;
        if (reason == kDismissedByUser)
            emit popup->closedByUser();
        if (popup)
            popup->deleteLater();
    }

private:
    // A click or a closing the desktop reported for a message whose id has not come back yet
    // (the answer to Notify and the desktop's signals travel apart): a handful, kept briefly.
    struct Early
    {
        bool closed;
        uint reason;
    };
    void keepEarly(uint id, Early e)
    {
        if (m_early.size() < 16)
            m_early[id] << e;
        QTimer::singleShot(10000, this, [this, id] { m_early.remove(id); });
    }

    QHash<uint, QPointer<TMsgForm>> m_open;
    QHash<uint, QList<Early>> m_early;
    bool m_capabilitiesAsked = false;
    bool m_markup = false;
};

// The popup as it would have shown, when the desktop will not take its message.
void showInstead(TMsgForm* popup, int delaySeconds)
{
    popup->showStyled(TMsgForm::shared().style, delaySeconds);
    popup->tmFadeIn->start();
}
} // namespace

namespace DesktopNotice {

bool wanted()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(kService) ||
           bus.interface()->activatableServiceNames().value().contains(kService);
}

void send(TMsgForm* popup, const QString& summary, MsgTypes::TMsgKind kind, bool autoClose, int delaySeconds)
{
    popup->tmFadeIn->stop();
    Messages& messages = Messages::instance();
    const QString text = popup->FMsg;
    const QString appName = popup->L_AppName->text().isEmpty() ? QStringLiteral("Quillet") : popup->L_AppName->text();
    QDBusMessage notify = method(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.quillet.Quillet"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(kind == MsgTypes::mkError ? 2 : 1)));
    notify << appName << uint(0) << QStringLiteral("quillet") << summary
           << (messages.marksUp() ? text.toHtmlEscaped() : text)
           << QStringList{QStringLiteral("default"), QStringLiteral("打开")}
           << hints
           // A message that does not close by itself stays until the user closes it, as the popup does.
           << int(autoClose ? delaySeconds * 1000 : 0);
    // The answer may come after the popup has gone (the program closed it): its message is then
    // withdrawn at once.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), &messages);
    const QPointer<TMsgForm> guarded(popup);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &messages, [guarded, watcher, delaySeconds] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qWarning("the desktop did not take a notice (%s): shown as a window instead",
                     qUtf8Printable(reply.error().message()));
            if (guarded)
                showInstead(guarded, delaySeconds);
            return;
        }
        if (guarded)
            Messages::instance().add(reply.value(), guarded);
        else
            Messages::withdraw(reply.value());
    });
}

} // namespace DesktopNotice

#include "DesktopNotice.moc"
