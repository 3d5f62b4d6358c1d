/*
 * Stands in for the desktop notification service on a named session-bus connection of its own. The
 * constructor exports the public slots at the service path and claims the service name. Notify and
 * CloseNotification record what the program sends, and click and sayClosed emit the signals the
 * desktop would.
 */
#include "support/FakeNotices.h"

#include <QDBusMessage>

namespace {
const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotices::FakeNotices()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notices")))
{
    // This is true only when both the object and the name register.
    m_registered = m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(kName);
}

FakeNotices::~FakeNotices()
{
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kName);
}

void FakeNotices::signal(const char* name, const QVariantList& arguments)
{
    // The signal comes from the service path with the service name as its interface.
    QDBusMessage message = QDBusMessage::createSignal(kPath, kName, QString::fromLatin1(name));
    message.setArguments(arguments);
    m_bus.send(message);
}

void FakeNotices::click(uint id)
{
    signal("ActivationToken", {id, QStringLiteral("token-%1").arg(id)});
    // The token goes out before the action, whose key is "default".
    signal("ActionInvoked", {id, QStringLiteral("default")});
}

void FakeNotices::sayClosed(uint id, uint reason)
{
    signal("NotificationClosed", {id, reason});
}

uint FakeNotices::Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                         const QStringList&, const QVariantMap&, int)
{
    summaries << summary;
    // Ids count up from nextId, so a test can set nextId to choose the id of the next notice.
    lastId = nextId++;
    return lastId;
}

QStringList FakeNotices::GetCapabilities()
{
    return {QStringLiteral("actions")};
}

void FakeNotices::CloseNotification(uint id)
{
    // Only records the id; no NotificationClosed signal follows unless sayClosed is called.
    closed << id;
}
