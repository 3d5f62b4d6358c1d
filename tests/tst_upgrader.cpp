// The upgrader's work against a real HTTP server on 127.0.0.1, with a key pair the test makes with
// the minisign tool: what is installed, and everything that is refused with the program folder
// left byte for byte as it was.
#include "online/Upgrader.h"
#include "support/SignedRelease.h"
#include "support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>
#include <unistd.h>


class TestUpgrader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newerVersion_accepted_replacesTheFilesAndKeepsTheRunBit();
    void refusals_leaveTheProgramFolderAsItWas_data();
    void refusals_leaveTheProgramFolderAsItWas();
    void cancelledDownload_changesNothing();
    void failedRename_putsTheOldFilesBack();
    void versionsComparedAsNumbers_data();
    void versionsComparedAsNumbers();

private:
    QByteArray publish(const Release& release, const KeyPair& keys, const QJsonArray& extra = {})
    {
        return ::publish(*m_server, release, keys, m_keysDir.path(), extra);
    }
    SelfUpgrade::Settings settings() const;
    // check, download and install as the program runs them; the last outcome.
    SelfUpgrade::Outcome run(const SelfUpgrade::Settings& s);

    QTemporaryDir m_keysDir;
    KeyPair m_keys;
    KeyPair m_otherKeys;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_root;
    std::unique_ptr<TestHttpServer> m_server;
};

void TestUpgrader::initTestCase()
{
    QDir().mkpath(m_keysDir.path() + "/mine");
    QDir().mkpath(m_keysDir.path() + "/other");
    m_keys = makeKeys(m_keysDir.path() + "/mine");
    m_otherKeys = makeKeys(m_keysDir.path() + "/other");
}

void TestUpgrader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_root = m_folder->path() + "/";
    writeFile(m_root + "quillet", "old program");
    QFile::setPermissions(m_root + "quillet", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup);
    writeFile(m_root + "wel.htm", "old welcome page");
    writeFile(m_root + "syslib/funlib.mdb", "the user's database");
    writeFile(m_root + "系统数据/bg.dat", "the user's settings");
    m_server = std::make_unique<TestHttpServer>();
}

void TestUpgrader::cleanup()
{
    if (m_folder) {
        if (::geteuid() == 0)
            QProcess::execute("chattr", {"-i", m_folder->path()});
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_server.reset();
    m_folder.reset();
}

SelfUpgrade::Settings TestUpgrader::settings() const
{
    SelfUpgrade::Settings s;
    s.infoUrl = QUrl(m_server->url() + "/myup/myupwz.inf");
    s.versionNumber = "1.01";
    s.publicKey = m_keys.publicKey;
    s.folder = m_root;
    s.limits.connectMs = 1500;
    s.limits.totalMs = 5000;
    s.packageList = m_keysDir.path() + "/no-such.list";
    return s;
}

SelfUpgrade::Outcome TestUpgrader::run(const SelfUpgrade::Settings& s)
{
    const SelfUpgrade::Result checked = SelfUpgrade::check(s);
    if (checked.outcome != SelfUpgrade::Outcome::Update)
        return checked.outcome;
    const SelfUpgrade::Result downloaded = SelfUpgrade::download(s, checked.info, {}, nullptr);
    if (downloaded.outcome != SelfUpgrade::Outcome::Done)
        return downloaded.outcome;
    return SelfUpgrade::install(s, checked.info).outcome;
}

void TestUpgrader::newerVersion_accepted_replacesTheFilesAndKeepsTheRunBit()
{
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}, {"myabout/marker.txt", "新版本"}};
    publish(r, m_keys);
    const SelfUpgrade::Result checked = SelfUpgrade::check(settings());
    QCOMPARE(checked.outcome, SelfUpgrade::Outcome::Update);
    QCOMPARE(checked.info.version, QString("1.02"));
    QCOMPARE(checked.info.note, QString("修正了导出时的问题。"));
    QList<qint64> seen;
    const SelfUpgrade::Result downloaded =
        SelfUpgrade::download(settings(), checked.info, [&](qint64 done, qint64 total) {
            QCOMPARE(total, qint64(11 + 16 + 9));
            seen << done;
        }, nullptr);
    QCOMPARE(downloaded.outcome, SelfUpgrade::Outcome::Done);
    QCOMPARE(seen.last(), qint64(36));
    // Nothing is in place before the install.
    QCOMPARE(bytesOf(snapshot(m_root).value("quillet")), QByteArray("old program"));
    QCOMPARE(SelfUpgrade::install(settings(), checked.info).outcome, SelfUpgrade::Outcome::Done);
    const auto after = snapshot(m_root);
    QCOMPARE(bytesOf(after.value("quillet")), QByteArray("new program"));
    QVERIFY(QFileInfo(m_root + "quillet").permissions().testFlag(QFile::ExeOwner));
    QVERIFY(QFileInfo(m_root + "quillet").permissions().testFlag(QFile::ExeGroup));
    QCOMPARE(bytesOf(after.value("wel.htm")), QByteArray("new welcome page"));
    QCOMPARE(bytesOf(after.value("myabout/marker.txt")), QByteArray("新版本"));
    QVERIFY(!QFileInfo::exists(m_root + ".upgrade"));
    QCOMPARE(bytesOf(after.value("syslib/funlib.mdb")), QByteArray("the user's database"));
    QCOMPARE(bytesOf(after.value("系统数据/bg.dat")), QByteArray("the user's settings"));
}

void TestUpgrader::refusals_leaveTheProgramFolderAsItWas_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("outcome");
    using O = SelfUpgrade::Outcome;
    const QList<QPair<const char*, O>> rows = {
        {"same version", O::NoUpdate},
        {"older version", O::NoUpdate},
        {"tampered file", O::Refused},
        {"tampered information file", O::Refused},
        {"missing signature", O::Refused},
        {"signed with another key", O::Refused},
        {"garbage signature", O::Refused},
        {"no key configured", O::NoKey},
        {"information file missing", O::NoInfoFile},
        {"server unreachable", O::HostUnreachable},
        {"connection lost in a download", O::ConnLost},
        {"file missing on the server", O::LostFile},
        {"path with ..", O::Refused},
        {"absolute path", O::Refused},
        {"path into the database folder", O::Refused},
        {"path through a link out of the folder", O::Refused},
        {"server asks for a password", O::PasswordRequest},
        {"folder the package manager installed", O::SystemManaged},
        {"folder without write permission", O::SystemManaged},
    };
    for (const auto& [what, outcome] : rows)
        QTest::newRow(what) << QString(what) << int(outcome);
}

void TestUpgrader::refusals_leaveTheProgramFolderAsItWas()
{
    QFETCH(QString, what);
    QFETCH(int, outcome);
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    SelfUpgrade::Settings s = settings();
    QJsonArray extra;
    const auto extraFile = [&](const QString& path) {
        m_server->replies["/x"] = {200, "x"};
        extra.append(QJsonObject{{"path", path}, {"url", "/x"}, {"size", 1}, {"sha256", QString(hexSha("x"))}});
    };
    if (what == "same version")
        r.version = "1.01";
    if (what == "older version")
        r.version = "1.00";
    if (what == "path with ..")
        extraFile("../outside");
    if (what == "absolute path")
        extraFile(m_root + "quillet");
    if (what == "path into the database folder")
        extraFile("syslib/funlib.mdb");
    QTemporaryDir outside;
    if (what == "path through a link out of the folder") {
        QVERIFY(QFile::link(outside.path(), m_root + "pages"));
        extraFile("pages/evil.htm");
    }
    publish(r, what == "signed with another key" ? m_otherKeys : m_keys, extra);
    if (what == "tampered file")
        m_server->replies["/myup/1.02/quillet"].body = "evil program";
    if (what == "tampered information file")
        m_server->replies["/myup/myupwz.inf"].body.replace("1.02", "1.03");
    if (what == "missing signature")
        m_server->replies.remove("/myup/myupwz.inf.minisig");
    if (what == "garbage signature")
        m_server->replies["/myup/myupwz.inf.minisig"].body = "untrusted comment: x\nnot base64\n";
    if (what == "no key configured")
        s.publicKey.clear();
    if (what == "information file missing")
        m_server->replies.remove("/myup/myupwz.inf");
    if (what == "server unreachable") {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        s.infoUrl = QUrl("http://127.0.0.1:" + QString::number(closed.serverPort()) + "/myup/myupwz.inf");
    }
    if (what == "connection lost in a download")
        m_server->replies["/myup/1.02/wel.htm"].dropAfter = 4;
    if (what == "file missing on the server")
        m_server->replies.remove("/myup/1.02/wel.htm");
    if (what == "server asks for a password")
        m_server->replies["/myup/myupwz.inf"] = {401, "", false, -1, "WWW-Authenticate: Basic realm=\"vendor\"\r\n"};
    if (what == "folder the package manager installed") {
        writeFile(m_keysDir.path() + "/quillet.list", ("/.\n/usr\n" + QDir::cleanPath(m_root) + "\n").toUtf8());
        s.packageList = m_keysDir.path() + "/quillet.list";
    }
    if (what == "folder without write permission") {
        // Rights do not bind root; an immutable folder does.
        if (::geteuid() == 0 && QProcess::execute("chattr", {"+i", m_folder->path()}) != 0)
            QSKIP("this file system cannot make the folder immutable");
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    const auto before = snapshot(m_root);
    QCOMPARE(int(run(s)), outcome);
    QCOMPARE(snapshot(m_root), before);
    QVERIFY(snapshot(outside.path()).isEmpty());
}

void TestUpgrader::cancelledDownload_changesNothing()
{
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(r, m_keys);
    m_server->replies["/myup/1.02/wel.htm"].hang = true;
    const auto before = snapshot(m_root);
    const SelfUpgrade::Result checked = SelfUpgrade::check(settings());
    QCOMPARE(checked.outcome, SelfUpgrade::Outcome::Update);
    std::atomic_bool stop{false};
    const SelfUpgrade::Result downloaded = SelfUpgrade::download(settings(), checked.info, [&](qint64 done, qint64) {
        if (done >= 11) // the first file is in: the user presses cancel
            stop = true;
    }, &stop);
    QCOMPARE(downloaded.outcome, SelfUpgrade::Outcome::Cancelled);
    QCOMPARE(snapshot(m_root), before);
}

void TestUpgrader::failedRename_putsTheOldFilesBack()
{
    // The second file's place is taken by a folder with something in it: its rename fails after
    // the first file has been put in place.
    writeFile(m_root + "help/quillet.qhc/inside", "a folder where a file should go");
    Release r;
    r.files = {{"quillet", "new program"}, {"myabout/new.htm", "新页面"}, {"help/quillet.qhc", "new help"}};
    publish(r, m_keys);
    const auto before = snapshot(m_root);
    const SelfUpgrade::Result checked = SelfUpgrade::check(settings());
    QCOMPARE(SelfUpgrade::download(settings(), checked.info, {}, nullptr).outcome, SelfUpgrade::Outcome::Done);
    const SelfUpgrade::Result installed = SelfUpgrade::install(settings(), checked.info);
    QCOMPARE(installed.outcome, SelfUpgrade::Outcome::InstallFailed);
    QVERIFY(installed.detail.contains("help/quillet.qhc"));
    QCOMPARE(snapshot(m_root), before);
}

void TestUpgrader::versionsComparedAsNumbers_data()
{
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.02") << "1.02" << true;
    QTest::newRow("1.1") << "1.1" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("1.01") << "1.01" << false;
    QTest::newRow("1.010") << "1.010" << false;
    QTest::newRow("1.001") << "1.001" << false;
    QTest::newRow("0.99") << "0.99" << false;
    QTest::newRow("1,5") << "1,5" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("1e9") << "1e9" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpgrader::versionsComparedAsNumbers()
{
    QFETCH(QString, announced);
    QFETCH(bool, newer);
    QCOMPARE(SelfUpgrade::isNewer(announced, "1.01"), newer);
}

QTEST_GUILESS_MAIN(TestUpgrader)
#include "tst_upgrader.moc"
