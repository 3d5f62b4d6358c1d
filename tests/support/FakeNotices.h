#pragma once
// The desktop's notification service (org.freedesktop.Notifications), as the tests' own on the
// session bus, on a connection of its own: it keeps what it is sent, answers with the id it is told
// to give, and plays the desktop's part (a click on a notice, a closing) when told.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotices : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotices();
    ~FakeNotices() override;
    // Whether it holds the service's name on the bus.
    bool isRegistered() const { return m_registered; }

    QStringList summaries;
    QList<uint> closed; // the ids the program withdrew
    uint nextId = 1;    // the id the next notice gets
    uint lastId = 0;

    // The user clicks notice id: the desktop gives an activation token, then the action.
    void click(uint id);
    // The desktop says notice id closed, for reason (2: the user dismissed it, 3: withdrawn).
    void sayClosed(uint id, uint reason);

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

private:
    void signal(const char* name, const QVariantList& arguments);
    QDBusConnection m_bus;
    bool m_registered = false;
};
