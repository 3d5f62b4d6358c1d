/*
 * Sets up a secret store that belongs to the test alone. The constructor checks that both daemons
 * are installed and makes the data, config and runtime folders in the temporary home. It points
 * HOME and the XDG variables at those folders, then starts a private dbus-daemon and a GNOME
 * Keyring secrets daemon on it. It then polls the bus until the secrets name has an owner. The
 * first step that fails stops the constructor and leaves its reason in m_why, so running() is
 * false. The variables are set before either daemon starts so that both inherit them.
 */
#include "support/Keyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

PrivateKeyring::PrivateKeyring()
{
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            m_why = QStringLiteral("%1 is not installed").arg(program);
            return;
        }
    for (const char* sub : {"data", "config", "runtime"})
        QDir(m_home.path()).mkpath(sub);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(m_home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (m_home.path() + "/runtime").toLocal8Bit());
    // Removed so that a value from the surrounding environment does not reach the program under
    // test.
    qunsetenv("QUILLET_SECRET_STORE");

    QProcess bus;
    // With --fork the launched process exits once the daemon runs, so waitForFinished returns.
    // Both print options write to standard output, the address first and then the pid.
    bus.start("dbus-daemon", {"--config-file=" PRIVATE_BUS_CONF, "--fork", "--print-address=1", "--print-pid=1"});
    if (!bus.waitForFinished(10000)) {
        m_why = QStringLiteral("the private bus did not start");
        return;
    }
    // Exactly two lines are expected: lines[0] is the bus address and lines[1] the daemon's pid,
    // which the watcher below kills.
    const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 2) {
        m_why = QStringLiteral("the private bus said no address");
        return;
    }
    const QByteArray busPid = lines[1].trimmed();
    // Set before the keyring starts, so it registers on this bus and not on the desktop's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
    // The bus, and the keyring with it, ends once this process has ended, however it ends. Not
    // before: the secret store's D-Bus connection ends the process that holds it when its bus goes.
    QProcess::startDetached("sh", {"-c", "while kill -0 \"$0\" 2>/dev/null; do sleep 0.2; done; kill \"$1\"",
                                   QString::number(QCoreApplication::applicationPid()), QString::fromLatin1(busPid)});

    QProcess keyring;
    // --unlock reads the login keyring's password from standard input. --daemonize lets this
    // process exit once the daemon is running.
    keyring.start("gnome-keyring-daemon", {"--unlock", "--daemonize", "--components=secrets"});
    if (!keyring.waitForStarted()) {
        m_why = QStringLiteral("gnome-keyring-daemon did not start");
        return;
    }
    keyring.write("test-password");
    // Closing the channel gives the daemon end of input, so it stops reading the password and goes
    // on.
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(10000)) {
        m_why = QStringLiteral("gnome-keyring-daemon did not answer");
        return;
    }
    // The keyring takes its name on the bus a moment after it forks: wait until it answers.
    for (int i = 0; i < 100; ++i) {
        // Asks the bus itself whether anyone owns the secrets name. The reply holds "boolean true"
        // once the keyring has taken it.
        QProcess ask;
        ask.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true"))
            return;
        // With 100 tries the sleeps alone add up to 5 s, plus up to 5 s for each dbus-send that
        // hangs.
        QThread::msleep(50);
    }
    m_why = QStringLiteral("the keyring never took its name on the bus");
}

PrivateKeyring::~PrivateKeyring() = default;
