// The notifier's messages through the desktop's notification service.
#include "gui/widgets/notifier/DesktopNotice.h"

#include "gui/widgets/Platform.h"
#include "gui/widgets/notifier/MsgFrm.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSet>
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

    // A message about to be sent: what the desktop says from now on of ids not known yet may be
    // about it. The number to hand to add() with its id.
    quint64 sending()
    {
        ++m_pending;
        return m_heard;
    }
    // The message sent since sent (what sending() gave) came back as id, standing for popup, or
    // for window to bring forward.
    void add(uint id, QObject* stand, quint64 sent)
    {
        --m_pending;
        m_open.insert(id, stand);
        // Whatever stands for the message, when the program closes it first, withdraws it.
        connect(stand, &QObject::destroyed, this, [this, id] {
            if (m_open.remove(id))
                withdraw(id);
        });
        // What the desktop said of the message before its id came back is acted on now; what it
        // said of an id before this message was sent was about an earlier message of that id.
        const QList<Early> early = m_early.take(id);
        for (const Early& e : early)
            if (e.heard > sent)
                e.closed ? notificationClosed(id, e.reason) : actionInvoked(id, QStringLiteral("default"));
    }
    void failed() { --m_pending; }

    // Withdraws every message still on the desktop: the program ends.
    void withdrawAll()
    {
        for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
            QDBusMessage close = method(QStringLiteral("CloseNotification"));
            close << it.key();
            QDBusConnection::sessionBus().call(close, QDBus::Block, 1000);
        }
        m_open.clear();
    }

    // Takes message id off the desktop; the closing the desktop then reports is its answer, about
    // no message of ours any more.
    static void withdraw(uint id)
    {
        instance().m_withdrawn.insert(id);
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
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                    SLOT(activationToken(uint, QString)));
        connect(qApp, &QCoreApplication::aboutToQuit, this, &Messages::withdrawAll);
    }

private slots:
    // The token the desktop gives with a click, for the window the click brings forward.
    void activationToken(uint id, const QString& token)
    {
        if (m_open.contains(id))
            m_tokens.insert(id, token);
    }

    void actionInvoked(uint id, const QString& action)
    {
        if (action != QLatin1String("default"))
            return;
        if (!m_open.contains(id)) {
            keepEarly(id, {false, 0});
            return;
        }
        const QString token = m_tokens.take(id);
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        QObject* stand = m_open.value(id);
        if (auto* popup = qobject_cast<TMsgForm*>(stand)) {
            popup->L_MsgClick();
        } else if (auto* window = qobject_cast<QWidget*>(stand)) {
            // The window, or the dialog open over it, comes forward.
            QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window;
            front->showNormal();
            front->raise();
            front->activateWindow();
            m_open.remove(id);
        }
    }

    void notificationClosed(uint id, uint reason)
    {
        if (m_withdrawn.remove(id))
            return;
        if (!m_open.contains(id)) {
            keepEarly(id, {true, reason});
            return;
        }
        m_tokens.remove(id);
        const QPointer<TMsgForm> popup = qobject_cast<TMsgForm*>(m_open.take(id).data());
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
        quint64 heard = 0; // its place among everything the desktop said
    };
    // Kept only while a message of ours is on its way: else it is about no message of ours.
    void keepEarly(uint id, Early e)
    {
        e.heard = ++m_heard;
        if (m_pending <= 0)
            return;
        if (m_early.size() < 16)
            m_early[id] << e;
        QTimer::singleShot(10000, this, [this, id] { m_early.remove(id); });
    }

    QHash<uint, QPointer<QObject>> m_open;
    QHash<uint, QString> m_tokens;
    QSet<uint> m_withdrawn; // ids the program took off the desktop, their closing not heard yet
    int m_pending = 0;
    quint64 m_heard = 0;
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

bool available()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(kService) ||
           bus.interface()->activatableServiceNames().value().contains(kService);
}

bool wanted()
{
    return (Platform::nativeWayland() || Platform::waylandSession()) && available();
}

void attention(QWidget* window, const QString& summary, const QString& body)
{
    Messages& messages = Messages::instance();
    QDBusMessage notify = method(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.quillet.Quillet"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    notify << QStringLiteral("Quillet") << uint(0) << QStringLiteral("quillet") << summary
           << (messages.marksUp() ? body.toHtmlEscaped() : body)
           << QStringList{QStringLiteral("default"), QStringLiteral("打开")} << hints << int(0);
    const quint64 sent = messages.sending();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), &messages);
    const QPointer<QWidget> guarded(window);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &messages, [guarded, watcher, sent] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            Messages::instance().failed();
            // The urgency hint alone then says it.
            return;
        }
        if (guarded)
            Messages::instance().add(reply.value(), guarded, sent);
        else {
            Messages::instance().failed();
            Messages::withdraw(reply.value());
        }
    });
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
    const quint64 sent = messages.sending();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), &messages);
    const QPointer<TMsgForm> guarded(popup);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &messages, [guarded, watcher, delaySeconds, sent] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            Messages::instance().failed();
            qWarning("the desktop did not take a notice (%s): shown as a window instead",
                     qUtf8Printable(reply.error().message()));
            if (guarded)
                showInstead(guarded, delaySeconds);
            return;
        }
        if (guarded) {
            Messages::instance().add(reply.value(), guarded, sent);
        } else {
            Messages::instance().failed();
            Messages::withdraw(reply.value());
        }
    });
}

} // namespace DesktopNotice

#include "DesktopNotice.moc"
