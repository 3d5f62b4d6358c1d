// The passwords' key kept in a real Secret Service: a private D-Bus session with GNOME Keyring,
// started by this test in folders of its own (support/Keyring).
#include "core/accounts/Accounts.h"
#include "core/store/KeyFile.h"
#include "core/store/Secrets.h"
#include "core/store/mydm.h"
#include "support/Fixtures.h"
#include "support/Keyring.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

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
    std::unique_ptr<PrivateKeyring> m_keyring;
};

void TestSecretService::initTestCase()
{
    m_keyring = std::make_unique<PrivateKeyring>();
    if (!m_keyring->running())
        QSKIP(qPrintable(m_keyring->why()));
}

void TestSecretService::cleanupTestCase()
{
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
