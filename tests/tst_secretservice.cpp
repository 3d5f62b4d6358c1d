// The passwords' key kept in a real Secret Service: a private D-Bus session with GNOME Keyring,
// started by this test in folders of its own.
#include "core/accounts/Accounts.h"
#include "core/store/KeyFile.h"
#include "core/store/Secrets.h"
#include "core/store/mydm.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

class TestSecretService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyFileFromAnotherMachine_movesIntoTheSecretStore();
    void keyKeptThereAcrossRuns_noKeyFile();
    void keyImportedFromAKeyFile_keptInTheSecretStore();

private:
    QTemporaryDir m_home;
    qint64 m_busPid = 0;
    QByteArray m_busAddress;
};

void TestSecretService::initTestCase()
{
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(QString("%1 is not installed").arg(program)));
    QVERIFY(m_home.isValid());
    for (const char* sub : {"data", "config", "runtime"})
        QVERIFY(QDir(m_home.path()).mkpath(sub));
    QFile::setPermissions(m_home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (m_home.path() + "/runtime").toLocal8Bit());
    qunsetenv("QUILLET_SECRET_STORE");

    // A bus of the test's own that knows no service folder of the machine: nothing installed here
    // is started on it; the keyring below is the test's.
    QProcess bus;
    bus.start("dbus-daemon", {"--config-file=" PRIVATE_BUS_CONF, "--fork", "--print-address=1", "--print-pid=1"});
    QVERIFY(bus.waitForFinished(10000));
    const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    m_busAddress = lines[0].trimmed();
    m_busPid = lines[1].trimmed().toLongLong();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);

    // The login keyring, made and unlocked with a password of the test's own.
    QProcess keyring;
    keyring.start("gnome-keyring-daemon", {"--unlock", "--daemonize", "--components=secrets"});
    QVERIFY(keyring.waitForStarted());
    keyring.write("test-password");
    keyring.closeWriteChannel();
    QVERIFY(keyring.waitForFinished(10000));
    QTest::qWait(500);
}

void TestSecretService::cleanupTestCase()
{
    QProcess::execute("pkill", {"-f", "gnome-keyring-daemon --unlock --daemonize --components=secrets"});
    if (m_busPid > 0)
        ::kill(pid_t(m_busPid), SIGTERM);
    Secrets::forgetKey();
}

void TestSecretService::keyFileFromAnotherMachine_movesIntoTheSecretStore()
{
    // The key as README tells a user to bring it: its text in the key file.
    const QByteArray brought = QByteArray(32, '\x5a');
    QDir().mkpath(QFileInfo(Secrets::keyFilePath()).absolutePath());
    QFile file(Secrets::keyFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(brought.toBase64() + "\n");
    file.close();
    Secrets::forgetKey();
    QCOMPARE(Secrets::key(), brought);
    QCOMPARE(Secrets::keyPlace(), QString("secret-service"));
    QVERIFY(!QFile::exists(Secrets::keyFilePath()));
}

void TestSecretService::keyKeptThereAcrossRuns_noKeyFile()
{
    Secrets::forgetKey();
    QCOMPARE(Secrets::key(), QByteArray(32, '\x5a'));
    QCOMPARE(Secrets::keyPlace(), QString("secret-service"));
    QVERIFY(!QFile::exists(Secrets::keyFilePath()));
    // Where README says a user finds it to take it to another machine.
    if (QStandardPaths::findExecutable("secret-tool").isEmpty())
        return;
    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "server", "Quillet", "user", "database-key"});
    QVERIFY(lookup.waitForFinished(10000));
    QCOMPARE(lookup.readAllStandardOutput().trimmed(), QByteArray(32, '\x5a').toBase64());
}

void TestSecretService::keyImportedFromAKeyFile_keptInTheSecretStore()
{
    // A database restored from another machine, whose key came along in an exported key file.
    const QByteArray theirs(32, '\x33');
    FreshDatabase db;
    rawExec(db.folder().dbPath(), {"DELETE FROM keycheck", "INSERT INTO keycheck (value) VALUES ('" +
                                                               Secrets::checkValue(theirs) + "')"});
    QTemporaryDir stick;
    KeyFile::write(stick.filePath("key.qkey"), theirs, "绿茶-Teapot-2026");
    Secrets::forgetKey();
    QVERIFY(!Accounts::keyFits(db.dm()));
    QVERIFY(Accounts::importKey(db.dm(), stick.filePath("key.qkey"), "绿茶-Teapot-2026"));
    Secrets::forgetKey();
    QCOMPARE(Secrets::keyPlace(), QString("secret-service"));
    QCOMPARE(Secrets::key(), theirs);
    QVERIFY(Accounts::keyFits(db.dm()));
    // The key kept before is not lost: set aside beside the key file.
    const QStringList aside = QDir(QFileInfo(Secrets::keyFilePath()).absolutePath())
                                  .entryList({"quillet.key.replaced-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
}

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"
