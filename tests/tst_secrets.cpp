// Site passwords at rest: sealing, the key's place and rights, no clear text in the files, the
// upgrade of files with clear passwords, a key that does not fit, a newer file refused.
#include "core/accounts/Accounts.h"
#include "core/ledger/Imports.h"
#include "core/ledger/Ledger.h"
#include "core/store/Backups.h"
#include "core/store/FirstRun.h"
#include "core/modules/crypto/Crypto.h"
#include "core/store/KeyFile.h"
#include "core/store/Schema.h"
#include "core/store/Secrets.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "support/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kPass = QStringLiteral("Zq9-秘密-pass");
const QString kSecondPass = QStringLiteral("Second-秘密");

// Every byte of the database file and whatever lies beside it (journal, write-ahead log).
QByteArray filesBeside(const QString& dbPath)
{
    QByteArray all;
    const QFileInfo info(dbPath);
    for (const QFileInfo& f : QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(f.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

bool holdsClear(const QByteArray& bytes, const QString& text)
{
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16);
}

// A database as the program wrote it before passwords were sealed: version 0, clear passwords in a
// column of 50 characters, no key check.
void makeOldFile(const QString& folder)
{
    QDir().mkpath(folder + "syslib");
    QStringList statements;
    for (const TableDef& t : Schema::tables()) {
        QString sql = t.createSql;
        statements << sql.replace(QStringLiteral("length(pass) <= %1").arg(Schema::kSealedPassWidth),
                                  QStringLiteral("length(pass) <= 50"));
        statements << t.afterCreate;
    }
    statements << "INSERT INTO reginfo (webname, weburl, pass, lb) VALUES ('站一', 'http://a.test', '" + kPass +
                      "', '网赚')"
               << "INSERT INTO reginfo (webname, weburl, pass, lb) VALUES ('站二', 'http://b.test', '', '网赚')";
    rawExec(Tdm::dbPath(folder), statements);
}

// The key file's text as it stands (empty when there is none), and putting a text back into it.
QByteArray keyFileText()
{
    QFile file(Secrets::keyFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putKeyFile(const QByteArray& text)
{
    QFile file(Secrets::keyFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the key file");
}

// The rights of path as the system keeps them (0600: the user reads and writes, no one else).
int fileMode(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noSecretStoreAnswering_keyFileInstead();
    void seal_opensOnlyWithItsKey_noncesDiffer();
    void keyFile_userOnly_keptAndFound();
    void passwords_neverInClearInTheFiles();
    void oldFile_passwordsSealedOnceInOneTransaction();
    void oldFile_failedUpgradeChangesNothing();
    void newerFile_refusedUnchanged();
    void versionOneFile_getsTheDateAndAmountIndex();
    void versionTwoFile_getsTheImportsTable();
    void keyThatDoesNotFit_showsUndecryptable_neverOverwritten();
    void databaseFiles_theUsersAlone();
    void missingKey_newPasswordRefused_keyBroughtBackWhileRunning_everyPasswordReads();
    void resetKey_onlyWhenNoKeyFits_oldPasswordsKeptAsTheyAre();
    void unreadableKeyFile_saidSoAndNeverReplaced_data();
    void unreadableKeyFile_saidSoAndNeverReplaced();
    void readOnlyFileWithoutCheckValue_readsWithoutWriting();
    void keyMoved_exportedOnOneMachine_importedOnAnother_everyPasswordReads();
    void keyFile_refusals_data();
    void keyFile_refusals();

private:
    QTemporaryDir* m_config = nullptr;
};

void TestSecrets::init()
{
    // A configuration folder of this test's own: the key file goes there.
    m_config = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    qputenv("QUILLET_SECRET_STORE", "off");
    Secrets::forgetKey();
}

void TestSecrets::cleanup()
{
    Secrets::forgetKey();
    delete m_config;
}

void TestSecrets::noSecretStoreAnswering_keyFileInstead()
{
    // The secret store asked for, but no session bus where the address points (this runs before
    // anything in this process has spoken to a bus).
    qunsetenv("QUILLET_SECRET_STORE");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_config->path()) + "/no-bus");
    const auto restore = qScopeGuard([] { qputenv("QUILLET_SECRET_STORE", "off"); });
    QCOMPARE(Secrets::key().size(), 32);
    QCOMPARE(Secrets::keyPlace(), Secrets::keyFilePath());
    QVERIFY(QFile::exists(Secrets::keyFilePath()));
}

void TestSecrets::seal_opensOnlyWithItsKey_noncesDiffer()
{
    const QByteArray key = Secrets::key();
    QCOMPARE(key.size(), 32);
    const QString a = Secrets::seal(kPass, key);
    const QString b = Secrets::seal(kPass, key);
    QVERIFY(Secrets::isSealed(a));
    QVERIFY(a != b);
    QVERIFY(!a.contains(kPass));
    QCOMPARE(Secrets::open(a, key), std::optional<QString>(kPass));
    QByteArray other = key;
    other[0] = char(other[0] ^ 1);
    QVERIFY(!Secrets::open(a, other));
    QString tampered = a;
    const qsizetype middle = tampered.size() / 2; // inside the sealed bytes, whatever their length
    tampered[middle] = tampered[middle] == 'A' ? 'B' : 'A';
    QVERIFY(!Secrets::open(tampered, key));
    // The longest password the editor takes fits the stored column sealed.
    QVERIFY(Secrets::seal(QString(50, QChar(0x1F600 >> 10)), key).size() <= Schema::kSealedPassWidth);
}

void TestSecrets::keyFile_userOnly_keptAndFound()
{
    const QByteArray key = Secrets::key();
    const QString file = Secrets::keyFilePath();
    QCOMPARE(Secrets::keyPlace(), file);
    QVERIFY(file.startsWith(m_config->path()));
    QCOMPARE(fileMode(file), 0600);
    QCOMPARE(fileMode(QFileInfo(file).absolutePath()), 0700);
    Secrets::forgetKey();
    QCOMPARE(Secrets::key(), key);
}

void TestSecrets::passwords_neverInClearInTheFiles()
{
    FreshDatabase db;
    Accounts::add(db.dm(), {"站点", "http://a.test", "user", kPass, "网赚", ""});
    QVERIFY(!holdsClear(filesBeside(db.folder().dbPath()), kPass));
    QCOMPARE(Accounts::find(db.dm(), "站点")->pass, kPass);
    QVERIFY(Accounts::update(db.dm(), {"站点", "http://a.test", "user", kSecondPass, "网赚", ""}));
    QCOMPARE(Accounts::find(db.dm(), "站点")->pass, kSecondPass);
    Accounts::remove(db.dm(), "站点");
    const QByteArray bytes = filesBeside(db.folder().dbPath());
    QVERIFY(!holdsClear(bytes, kPass));
    QVERIFY(!holdsClear(bytes, kSecondPass));
    // The limit is the password as typed.
    QVERIFY_THROWS_EXCEPTION(StoreError, Accounts::add(db.dm(), {"长", "http://l.test", "", QString(51, 'x'), "", ""}));
    Accounts::add(db.dm(), {"长", "http://l.test", "", QString(50, QChar(0x4e2d)), "", ""});
    QCOMPARE(Accounts::find(db.dm(), "长")->pass, QString(50, QChar(0x4e2d)));
}

void TestSecrets::oldFile_passwordsSealedOnceInOneTransaction()
{
    TempProgramFolder folder;
    makeOldFile(folder.path());
    QVERIFY(!FirstRun::needed(folder.path()));
    Tdm dm;
    const QList<Account> accounts = Accounts::inCategory(dm, "网赚");
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts[0].pass, kPass);
    QCOMPARE(accounts[1].pass, QString());
    dm.closedb();
    QCOMPARE(rawValue(folder.dbPath(), "PRAGMA user_version"), QString::number(Schema::kVersion));
    QVERIFY(rawValue(folder.dbPath(), "SELECT pass FROM reginfo WHERE webname = '站一'").startsWith("qs1:"));
    QVERIFY(!holdsClear(filesBeside(folder.dbPath()), kPass));
    QVERIFY(Accounts::keyFits(dm));
    // A password of 50 characters fits the upgraded column sealed.
    Accounts::update(dm, {"站一", "http://a.test", "", QString(50, 'p'), "网赚", ""});
    QCOMPARE(Accounts::find(dm, "站一")->pass, QString(50, 'p'));
}

void TestSecrets::oldFile_failedUpgradeChangesNothing()
{
    TempProgramFolder folder;
    makeOldFile(folder.path());
    // Something in the way of the upgrade's last steps: an index named like the key check table.
    rawExec(folder.dbPath(), {"CREATE INDEX keycheck ON mylb (lb)"});
    QFile file(folder.dbPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    Tdm dm;
    QVERIFY_THROWS_EXCEPTION(StoreError, Accounts::inCategory(dm, "网赚"));
    dm.closedb();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
    QCOMPARE(rawValue(folder.dbPath(), "SELECT pass FROM reginfo WHERE webname = '站一'"), kPass);
}

void TestSecrets::newerFile_refusedUnchanged()
{
    FreshDatabase db;
    rawExec(db.folder().dbPath(), {QStringLiteral("PRAGMA user_version = %1").arg(Schema::kVersion + 1)});
    QFile file(db.folder().dbPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A file not yet opened in this run is looked at when it is first opened.
    TempProgramFolder other;
    QDir().mkpath(other.path() + "syslib");
    QVERIFY(QFile::copy(db.folder().dbPath(), other.dbPath()));
    Tdm dm;
    try {
        Accounts::inCategory(dm, "网赚");
        QFAIL("a newer file was opened");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(QString::number(Schema::kVersion + 1)), qPrintable(e.message()));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestSecrets::versionTwoFile_getsTheImportsTable()
{
    TempProgramFolder folder;
    FirstRun::run(*std::make_unique<Tdm>(), folder.path(), {[](const QString&) {}, [](int) {}});
    // As version 2 left it: no table of the last import.
    rawExec(folder.dbPath(), {"DROP TABLE myimport", "DROP TABLE myimportsource", "PRAGMA user_version = 2",
                              "INSERT INTO mycount (fin, fm, fda) VALUES ('来源', 15000, '2026-03-02')"});
    TempProgramFolder copy; // a path not yet opened in this run
    QDir().mkpath(copy.path() + "syslib");
    QVERIFY(QFile::copy(folder.dbPath(), copy.dbPath()));
    Tdm dm;
    QCOMPARE(Imports::lastCount(dm), 0);
    QCOMPARE(Ledger::between(dm, QDate(2026, 3, 1), QDate(2026, 3, 31)).size(), 1);
    dm.closedb();
    QCOMPARE(rawValue(copy.dbPath(), "PRAGMA user_version"), QString::number(Schema::kVersion));
    QCOMPARE(rawValue(copy.dbPath(), "SELECT count(*) FROM sqlite_master WHERE name = 'myimport'"), QString("1"));
    QCOMPARE(rawValue(copy.dbPath(), "SELECT count(*) FROM sqlite_master WHERE name = 'myimportsource'"),
             QString("1"));
}

void TestSecrets::versionOneFile_getsTheDateAndAmountIndex()
{
    TempProgramFolder folder;
    FirstRun::run(*std::make_unique<Tdm>(), folder.path(), {[](const QString&) {}, [](int) {}});
    // As version 1 left it: the date index alone.
    rawExec(folder.dbPath(),
            {"DROP INDEX mycount_fda_fm", "CREATE INDEX mycount_fda ON mycount (fda)", "PRAGMA user_version = 1",
             "INSERT INTO mycount (fin, fm, fda) VALUES ('来源', 15000, '2026-03-02')"});
    TempProgramFolder copy; // a path not yet opened in this run
    QDir().mkpath(copy.path() + "syslib");
    QVERIFY(QFile::copy(folder.dbPath(), copy.dbPath()));
    Tdm dm;
    QCOMPARE(Ledger::between(dm, QDate(2026, 3, 1), QDate(2026, 3, 31)).size(), 1);
    dm.closedb();
    QCOMPARE(rawValue(copy.dbPath(), "PRAGMA user_version"), QString::number(Schema::kVersion));
    QCOMPARE(rawValue(copy.dbPath(), "SELECT count(*) FROM sqlite_master WHERE name = 'mycount_fda_fm'"), QString("1"));
    QCOMPARE(rawValue(copy.dbPath(), "SELECT count(*) FROM sqlite_master WHERE name = 'mycount_fda'"), QString("0"));
    // The chart's monthly sums are read from the index alone.
    QString plan;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plan");
        db.setDatabaseName(copy.dbPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("EXPLAIN QUERY PLAN SELECT SUM(fm) FROM mycount WHERE fda >= '2026-03-01' AND "
                       "fda <= '2026-03-31'"));
        while (q.next())
            plan += q.value(3).toString();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase("plan");
    QVERIFY2(plan.contains("COVERING INDEX mycount_fda_fm"), qPrintable(plan));
}

void TestSecrets::keyThatDoesNotFit_showsUndecryptable_neverOverwritten()
{
    FreshDatabase db;
    Accounts::add(db.dm(), {"站点", "http://a.test", "user", kPass, "网赚", ""});
    QVERIFY(Accounts::keyFits(db.dm()));
    const QString stored = rawValue(db.folder().dbPath(), "SELECT pass FROM reginfo");
    const QByteArray keyText = keyFileText();
    QVERIFY(!keyText.isEmpty());

    // A missing key: none is made, and nothing fits.
    QVERIFY(QFile::remove(Secrets::keyFilePath()));
    Secrets::forgetKey();
    QCOMPARE(Accounts::find(db.dm(), "站点")->pass, Secrets::undecryptable());
    QVERIFY(!Accounts::keyFits(db.dm()));
    // Saving the account unchanged keeps the stored password, not that text.
    QVERIFY(Accounts::update(db.dm(), {"站点", "http://b.test", "user", Secrets::undecryptable(), "网赚", "备注"}));
    QCOMPARE(rawValue(db.folder().dbPath(), "SELECT pass FROM reginfo"), stored);
    QCOMPARE(Accounts::find(db.dm(), "站点")->weburl, QString("http://b.test"));

    // The right key brought back: the password reads again.
    putKeyFile(keyText);
    Secrets::forgetKey();
    QCOMPARE(Accounts::find(db.dm(), "站点")->pass, kPass);
    QVERIFY(Accounts::keyFits(db.dm()));
}

void TestSecrets::missingKey_newPasswordRefused_keyBroughtBackWhileRunning_everyPasswordReads()
{
    FreshDatabase db;
    Accounts::add(db.dm(), {"站一", "http://a.test", "user", kPass, "网赚", ""});
    const QByteArray keyText = keyFileText();
    QVERIFY(!keyText.isEmpty());
    QVERIFY(QFile::remove(Secrets::keyFilePath()));
    Secrets::forgetKey();

    // Without the key: a new or changed password is refused, saying why; nothing is made.
    try {
        Accounts::add(db.dm(), {"站二", "http://b.test", "user", kSecondPass, "网赚", ""});
        QFAIL("a password was sealed without the database's key");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains("不能保存新的或修改过的密码") && e.message().contains(Secrets::keyFilePath()),
                 qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             Accounts::update(db.dm(), {"站一", "http://a.test", "user", "changed", "网赚", ""}));
    QVERIFY(!QFile::exists(Secrets::keyFilePath()));
    QVERIFY(!Accounts::find(db.dm(), "站二"));
    // What needs no sealing is kept as usual: an account without a password, an unchanged one.
    Accounts::add(db.dm(), {"站三", "http://c.test", "user", "", "网赚", ""});
    QVERIFY(Accounts::update(db.dm(), {"站一", "http://a2.test", "user", Secrets::undecryptable(), "网赚", ""}));

    // The key brought back while the program runs (no restart, nothing forgotten by hand).
    putKeyFile(keyText);
    QCOMPARE(Accounts::find(db.dm(), "站一")->pass, kPass);
    Accounts::add(db.dm(), {"站二", "http://b.test", "user", kSecondPass, "网赚", ""});
    Secrets::forgetKey();
    QCOMPARE(Accounts::find(db.dm(), "站一")->pass, kPass);
    QCOMPARE(Accounts::find(db.dm(), "站二")->pass, kSecondPass);
    QVERIFY(Accounts::keyFits(db.dm()));
}

void TestSecrets::resetKey_onlyWhenNoKeyFits_oldPasswordsKeptAsTheyAre()
{
    FreshDatabase db;
    Accounts::add(db.dm(), {"站一", "http://a.test", "user", kPass, "网赚", ""});
    const QString stored = rawValue(db.folder().dbPath(), "SELECT pass FROM reginfo");
    const QByteArray keyText = keyFileText();
    QVERIFY(!keyText.isEmpty());
    // A key that fits is never replaced.
    QVERIFY(!Accounts::resetKey(db.dm()));
    QCOMPARE(keyFileText(), keyText);

    // Lost for good: the user starts over.
    QVERIFY(QFile::remove(Secrets::keyFilePath()));
    Secrets::forgetKey();
    QVERIFY(Accounts::resetKey(db.dm()));
    QVERIFY(Accounts::keyFits(db.dm()));
    QCOMPARE(rawValue(db.folder().dbPath(), "SELECT count(*) FROM keycheck"), QString("1"));
    QCOMPARE(rawValue(db.folder().dbPath(), "SELECT pass FROM reginfo"), stored);
    QCOMPARE(Accounts::find(db.dm(), "站一")->pass, Secrets::undecryptable());
    Accounts::add(db.dm(), {"站二", "http://b.test", "user", kSecondPass, "网赚", ""});
    Secrets::forgetKey();
    QCOMPARE(Accounts::find(db.dm(), "站二")->pass, kSecondPass);

    // A kept key that does not fit is set aside beside the key file, not lost.
    putKeyFile(keyText);
    Secrets::forgetKey();
    QVERIFY(!Accounts::keyFits(db.dm()));
    QVERIFY(Accounts::resetKey(db.dm()));
    QStringList setAside;
    for (const QFileInfo& f :
         QDir(QFileInfo(Secrets::keyFilePath()).absolutePath()).entryInfoList({"quillet.key.replaced-*"})) {
        QFile kept(f.absoluteFilePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        setAside << QString::fromLatin1(kept.readAll());
        QCOMPARE(fileMode(f.absoluteFilePath()), 0600);
    }
    QVERIFY2(setAside.contains(QString::fromLatin1(keyText)), qPrintable(setAside.join(" | ")));
}

void TestSecrets::unreadableKeyFile_saidSoAndNeverReplaced_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no rights (mode 000)") << "mode";
    QTest::newRow("a folder in its place") << "folder";
}

void TestSecrets::unreadableKeyFile_saidSoAndNeverReplaced()
{
    QFETCH(QString, how);
    FreshDatabase db;
    Accounts::add(db.dm(), {"站一", "http://a.test", "user", kPass, "网赚", ""});
    Secrets::forgetKey();
    if (how == "mode") {
        if (::geteuid() == 0)
            QSKIP("rights do not bind root; the folder row stands for it");
        QFile::setPermissions(Secrets::keyFilePath(), {});
    } else {
        QVERIFY(QFile::remove(Secrets::keyFilePath()));
        QVERIFY(QDir().mkpath(Secrets::keyFilePath()));
    }
    try {
        Accounts::find(db.dm(), "站一");
        QFAIL("an unreadable key file was passed over");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().startsWith("无法读取密钥文件 " + Secrets::keyFilePath()), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             Accounts::add(db.dm(), {"站二", "http://b.test", "user", kSecondPass, "网赚", ""}));
    if (how == "mode")
        QCOMPARE(fileMode(Secrets::keyFilePath()), 0);
    else
        QVERIFY(QFileInfo(Secrets::keyFilePath()).isDir());
}

void TestSecrets::readOnlyFileWithoutCheckValue_readsWithoutWriting()
{
    FreshDatabase db;
    const QString path = db.folder().dbPath();
    rawExec(path, {"INSERT INTO reginfo (webname, weburl, pass, lb) VALUES ('站一', 'http://a.test', '', '网赚')",
                   "DELETE FROM keycheck"});
    const QByteArray before = filesBeside(path);
    // Read-only as the system makes it: rights, and for root an immutable file.
    QFile::setPermissions(path, QFile::ReadOwner);
    const bool immutable = ::geteuid() == 0 && QProcess::execute("chattr", {"+i", path}) == 0;
    auto restore = qScopeGuard([&] {
        if (immutable)
            QProcess::execute("chattr", {"-i", path});
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    });
    if (::geteuid() == 0 && !immutable)
        QSKIP("this file system cannot make the file immutable");
    QVERIFY(Accounts::keyFits(db.dm()));
    QCOMPARE(Accounts::inCategory(db.dm(), "网赚").size(), 1);
    QCOMPARE(Accounts::find(db.dm(), "站一")->weburl, QString("http://a.test"));
    QCOMPARE(filesBeside(path), before);
}

void TestSecrets::databaseFiles_theUsersAlone()
{
    FreshDatabase db;
    const QString path = db.folder().dbPath();
    QCOMPARE(fileMode(path), 0600);
    QCOMPARE(fileMode(QFileInfo(path).absolutePath()), 0700);
    // Wider rights, as an older program left them, are narrowed at the next start.
    QFile::setPermissions(path, QFileDevice::Permissions(0x6644));
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::Permissions(0x7755));
    QVERIFY(!FirstRun::needed(db.folder().path()));
    QCOMPARE(fileMode(path), 0600);
    QCOMPARE(fileMode(QFileInfo(path).absolutePath()), 0700);
}

namespace {
QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log << message;
}

// Whether any file under folder holds key, as its bytes or its base64 text.
QString fileHolding(const QString& folder, const QByteArray& key, const QString& except = QString())
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == except)
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        if (bytes.contains(key) || bytes.contains(key.toBase64()) || bytes.contains(key.toHex()))
            return path;
    }
    return QString();
}
} // namespace

void TestSecrets::keyMoved_exportedOnOneMachine_importedOnAnother_everyPasswordReads()
{
    const QString passphrase = QStringLiteral("绿茶-Teapot-2026");
    QTemporaryDir carried; // the USB stick
    const QString keyPath = carried.filePath("Quillet-密钥.qkey");
    QString copy;
    QByteArray key;
    g_log.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepLog);
    auto restoreLog = qScopeGuard([&] { qInstallMessageHandler(before); });
    {
        // Machine A: accounts with passwords, the key exported, a backup taken.
        FreshDatabase a;
        Accounts::add(a.dm(), {"站一", "http://a.test", "user", kPass, "网赚", ""});
        Accounts::add(a.dm(), {"站二", "http://b.test", "user", kSecondPass, "网赚", ""});
        key = Secrets::keptKeys().value(0).key;
        QCOMPARE(key.size(), 32);
        Accounts::exportKey(a.dm(), keyPath, passphrase);
        QCOMPARE(fileMode(keyPath), 0600);
        QVERIFY(KeyFile::lastExport().day.isValid());
        QCOMPARE(KeyFile::lastExport().path, keyPath);
        const Backups::Copy made = Backups::make(a.folder().dbPath(), Backups::defaultFolder(a.folder().dbPath()),
                                                 QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
        copy = carried.filePath("funlib-20261212-0800.mdb");
        QVERIFY(QFile::copy(made.path, copy));
        // The plain key is in none of the files the program wrote but the key store's own file.
        QCOMPARE(fileHolding(a.folder().path(), key), QString());
        QCOMPARE(fileHolding(carried.path(), key), QString());
    }
    // Machine B: another data folder, another configuration (no key at all), the copy restored.
    QTemporaryDir otherConfig;
    qputenv("XDG_CONFIG_HOME", otherConfig.path().toLocal8Bit());
    Secrets::forgetKey();
    FreshDatabase b;
    Backups::restore(b.folder().dbPath(), copy, Backups::defaultFolder(b.folder().dbPath()),
                     QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    Tdm data;
    QCOMPARE(Accounts::find(data, "站一")->pass, Secrets::undecryptable());
    QVERIFY(!Accounts::keyFits(data));
    // A wrong passphrase: said, and nothing is kept.
    try {
        Accounts::importKey(data, keyPath, "wrong passphrase");
        QFAIL("a wrong passphrase opened the key file");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains("口令不对"), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(Secrets::keyFilePath()));
    // The right one: the key is kept here, and every password reads.
    QVERIFY(Accounts::importKey(data, keyPath, passphrase));
    QCOMPARE(fileMode(Secrets::keyFilePath()), 0600);
    Secrets::forgetKey();
    QCOMPARE(Accounts::find(data, "站一")->pass, kPass);
    QCOMPARE(Accounts::find(data, "站二")->pass, kSecondPass);
    QVERIFY(Accounts::keyFits(data));
    // Once here, a key that fits is never replaced.
    const QByteArray kept = keyFileText();
    QVERIFY(!Accounts::importKey(data, keyPath, passphrase));
    QCOMPARE(keyFileText(), kept);
    // The key went to no file of B's data folder, and to no line of the log.
    QCOMPARE(fileHolding(b.folder().path(), key), QString());
    for (const QString& line : std::as_const(g_log))
        QVERIFY2(!line.contains(QString::fromLatin1(key.toBase64())) && !line.contains(QString::fromLatin1(key.toHex())),
                 qPrintable(line));
}

void TestSecrets::keyFile_refusals_data()
{
    // kind; how the exported file is changed (what to replace, and with what; for a "sealed" row the
    // sealed line is rewritten from bytes); what is said; whether it is said before a passphrase is
    // asked (KeyFile::check).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("beforePassphrase");
    QTest::newRow("a key file of another database") << "other" << "另一个数据库" << false;
    QTest::newRow("not a key file") << "text" << "不是本程序导出的密钥文件" << true;
    QTest::newRow("limits past what a key file asks") << "limits" << "不是本程序导出的密钥文件" << true;
    QTest::newRow("a pipe") << "fifo" << "不是本程序导出的密钥文件" << true;
    QTest::newRow("a character out of place") << "badBase64" << "密钥文件已损坏" << true;
    QTest::newRow("the sealed line split in two") << "split" << "密钥文件已损坏" << true;
    QTest::newRow("the sealed part short (40 bytes)") << "short" << "密钥文件已损坏" << true;
    QTest::newRow("the sealed part long (56 bytes)") << "long" << "密钥文件已损坏" << true;
    QTest::newRow("a line missing") << "missing" << "密钥文件已损坏" << true;
    QTest::newRow("a byte of the sealed key changed") << "flipped" << "口令不对，或文件已损坏" << false;
}

void TestSecrets::keyFile_refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QFETCH(bool, beforePassphrase);
    QTemporaryDir dir;
    const QString path = dir.filePath("key.qkey");
    FreshDatabase db;
    Accounts::add(db.dm(), {"站一", "http://a.test", "user", kPass, "网赚", ""});
    if (kind == "other") {
        QByteArray otherKey(32, '\x5a');
        KeyFile::write(path, otherKey, "passphrase-1234");
    } else if (kind == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just some notes\n");
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        Accounts::exportKey(db.dm(), path, "passphrase-1234");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        const auto at = [&lines](const QByteArray& name) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].startsWith(name + '='))
                    return i;
            return -1;
        };
        const int sealedLine = at("sealed");
        QVERIFY(sealedLine > 0);
        QByteArray sealed = QByteArray::fromBase64(lines[sealedLine].mid(7));
        QCOMPARE(sealed.size(), 48);
        if (kind == "badBase64")
            lines[at("salt")].replace("salt=", "salt=!!");
        else if (kind == "limits")
            lines[at("memlimit")] = "memlimit=99999999999999";
        else if (kind == "split")
            lines.insert(sealedLine + 1, lines[sealedLine].mid(30)), lines[sealedLine].truncate(30);
        else if (kind == "short")
            lines[sealedLine] = "sealed=" + sealed.left(40).toBase64();
        else if (kind == "long")
            lines[sealedLine] = "sealed=" + (sealed + QByteArray(8, 'x')).toBase64();
        else if (kind == "missing")
            lines.removeAt(at("nonce"));
        else if (kind == "flipped")
            sealed[20] = char(sealed[20] ^ 1), lines[sealedLine] = "sealed=" + sealed.toBase64();
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n'));
    }
    const QByteArray before = keyFileText();
    const QString check = rawValue(db.folder().dbPath(), "SELECT value FROM keycheck");
    // Said before a passphrase is asked, or only once it was tried.
    try {
        KeyFile::check(path);
        QVERIFY2(!beforePassphrase, "the file passed the check before the passphrase");
    } catch (const StoreError& e) {
        QVERIFY2(beforePassphrase, qPrintable(e.message()));
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    }
    try {
        Accounts::importKey(db.dm(), path, "passphrase-1234");
        QFAIL("the file was taken");
    } catch (const KeyFile::WrongPassphrase& e) {
        QVERIFY2(kind == "flipped", qPrintable(e.message()));
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    }
    QCOMPARE(keyFileText(), before);
    QCOMPARE(rawValue(db.folder().dbPath(), "SELECT value FROM keycheck"), check);
    // Too short a passphrase is never taken for an export.
    QVERIFY_THROWS_EXCEPTION(StoreError, Accounts::exportKey(db.dm(), dir.filePath("short.qkey"), "short"));
    QVERIFY(!QFile::exists(dir.filePath("short.qkey")));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
