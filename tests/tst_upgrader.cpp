// The upgrader's work against a real HTTP server on 127.0.0.1, with a key pair the test makes with
// the minisign tool: what is installed, and everything that is refused with the program folder
// left byte for byte as it was.
#include "online/HttpClient.h"
#include "online/Upgrader.h"
#include "support/SignedRelease.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QtTest>
#include <csignal>
#include <thread>
#include <unistd.h>

// Tests drive SelfUpgrade::check, download, install and recover, and HttpClient::fetch, against a
// TestHttpServer whose per-path replies each test rewrites. initTestCase makes two key pairs once
// for the whole run. init lays out a fresh program folder for each test, with an executable, a
// welcome page and two user data files, and starts a new server. cleanup clears the immutable flag
// and restores owner rights so the folder can be deleted. Most tests publish a release signed with
// the first key, spoil one reply or one part of the folder, and compare snapshots of the folder
// taken before and after.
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
    void limits_enforcedWhileReading();
    void stagingThroughALink_neverTouchesWhatItPointsAt_data();
    void stagingThroughALink_neverTouchesWhatItPointsAt();
    void linksMadeMeanwhileAndForeignJournals_neverFollowedNorTrusted();
    void foreignStagingFolder_neverEnteredNorRemoved_theUpgradeTakesAFreshName();
    void killedDuringInstall_nextStartLeavesWhollyOldOrWhollyNew();

private:
    // Passes the per-test server and the key folder to the support publisher. extra carries
    // further file entries, built like the ones the refusal test makes with extraFile.
    QByteArray publish(const Release& release, const KeyPair& keys, const QJsonArray& extra = {})
    {
        return ::publish(*m_server, release, keys, m_keysDir.path(), extra);
    }
    // Points at the server's information file and claims version 1.01, so a default release of
    // 1.02 counts as newer. Only m_keys is trusted. packageList names a file that does not exist,
    // so the folder is not taken as package-managed unless a test points it elsewhere.
    SelfUpgrade::Settings settings() const;
    // check, download and install as the program runs them; the last outcome.
    SelfUpgrade::Outcome run(const SelfUpgrade::Settings& s);

    // Lives for the whole test case and holds both key pairs and any package list a test writes,
    // all outside the program folder.
    QTemporaryDir m_keysDir;
    KeyPair m_keys;
    KeyPair m_otherKeys;
    // Recreated by init for each test and held by pointer, so cleanup can restore rights before
    // the QTemporaryDir deletes it.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Ends in a slash, so relative paths are appended directly.
    QString m_root;
    // A new server for each test, so reply changes made by one test never reach the next.
    std::unique_ptr<TestHttpServer> m_server;
};

void TestUpgrader::initTestCase()
{
    // Each pair gets its own folder, so the two pairs' files cannot overwrite each other.
    QDir().mkpath(m_keysDir.path() + "/mine");
    QDir().mkpath(m_keysDir.path() + "/other");
    m_keys = makeKeys(m_keysDir.path() + "/mine");
    m_otherKeys = makeKeys(m_keysDir.path() + "/other");
}

void TestUpgrader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_root = m_folder->path() + "/";
    // writeFile also makes missing parent folders; the syslib and 系统数据 files below rely on that.
    writeFile(m_root + "quillet", "old program");
    // Owner rwx and group r-x. The install test checks that both execute bits are still set on the
    // replaced program.
    QFile::setPermissions(m_root + "quillet",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    writeFile(m_root + "wel.htm", "old welcome page");
    // Neither user data file is part of any release, so any change to them after an upgrade is a
    // fault.
    writeFile(m_root + "syslib/funlib.mdb", "the user's database");
    writeFile(m_root + "系统数据/bg.dat", "the user's settings");
    m_server = std::make_unique<TestHttpServer>();
}

void TestUpgrader::cleanup()
{
    // The refusal row for an unwritable folder makes it immutable when running as root, and takes
    // owner write away otherwise. Both are undone here, or the temporary folder could not be
    // removed.
    if (m_folder) {
        if (::geteuid() == 0)
            QProcess::execute("chattr", {"-i", m_folder->path()});
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The server goes first, then the folder.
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

// Stops at the first stage whose outcome is not the one that lets the next stage run. The download
// gets no progress callback and no stop flag.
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

// One full upgrade: check, download, install. It ends with the new bytes in place, the run bits
// kept, the staging folder gone and the user data untouched.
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
    const SelfUpgrade::Result downloaded = SelfUpgrade::download(
        settings(), checked.info,
        [&](qint64 done, qint64 total) {
            // The sizes of the three new files: "new program" is 11 bytes, "new welcome page" is
            // 16, and "新版本" is three characters of three UTF-8 bytes each, 9 in all. So every
            // callback reports a total of 36.
            QCOMPARE(total, qint64(11 + 16 + 9));
            seen << done;
        },
        nullptr);
    QCOMPARE(downloaded.outcome, SelfUpgrade::Outcome::Done);
    // The last progress report must show every byte received.
    QCOMPARE(seen.last(), qint64(36));
    // Nothing is in place before the install.
    QCOMPARE(bytesOf(snapshot(m_root).value("quillet")), QByteArray("old program"));
    QCOMPARE(SelfUpgrade::install(settings(), checked.info).outcome, SelfUpgrade::Outcome::Done);
    const auto after = snapshot(m_root);
    QCOMPARE(bytesOf(after.value("quillet")), QByteArray("new program"));
    // The new program must keep both execute bits the old one had, not just the owner's.
    QVERIFY(QFileInfo(m_root + "quillet").permissions().testFlag(QFile::ExeOwner));
    QVERIFY(QFileInfo(m_root + "quillet").permissions().testFlag(QFile::ExeGroup));
    QCOMPARE(bytesOf(after.value("wel.htm")), QByteArray("new welcome page"));
    QCOMPARE(bytesOf(after.value("myabout/marker.txt")), QByteArray("新版本"));
    // A finished install leaves no staging folder behind.
    QVERIFY(!QFileInfo::exists(m_root + ".upgrade"));
    QCOMPARE(bytesOf(after.value("syslib/funlib.mdb")), QByteArray("the user's database"));
    QCOMPARE(bytesOf(after.value("系统数据/bg.dat")), QByteArray("the user's settings"));
}

// Every way the upgrade is refused or fails, with the outcome each must give. The outcome is
// stored as an int, so the column needs no registered enum type.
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
        {"server asks for a password with an endless answer", O::PasswordRequest},
        {"a download asks for a proxy password with an endless answer", O::PasswordRequest},
        {"server error", O::ServerError},
        {"download stalls", O::Stalled},
        {"information file announced over its bound", O::Refused},
        {"information file without end", O::Refused},
        {"file longer than signed", O::Refused},
        {"folder the package manager installed", O::SystemManaged},
        {"folder without write permission", O::SystemManaged},
    };
    // Each row is named by its own description, which the test function also matches on.
    for (const auto& [what, outcome] : rows)
        QTest::newRow(what) << QString(what) << int(outcome);
}

// Each row changes one thing in an otherwise good two-file release. The folder snapshot and the
// outside folder must both be unchanged whatever outcome comes.
void TestUpgrader::refusals_leaveTheProgramFolderAsItWas()
{
    QFETCH(QString, what);
    QFETCH(int, outcome);
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    SelfUpgrade::Settings s = settings();
    QJsonArray extra;
    // Serves a real one-byte file with its true size and hash, so only the entry's path is at
    // fault.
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
    // Created for every row. For the link row it is the link's target, and the final check
    // requires it to stay empty.
    QTemporaryDir outside;
    if (what == "path through a link out of the folder") {
        QVERIFY(QFile::link(outside.path(), m_root + "pages"));
        extraFile("pages/evil.htm");
    }
    // Signed with the second pair, which settings does not trust.
    publish(r, what == "signed with another key" ? m_otherKeys : m_keys, extra);
    // Changed after publishing, so the served bytes no longer match what was signed.
    if (what == "tampered file")
        m_server->replies["/myup/1.02/quillet"].body = "evil program";
    // The version is rewritten after signing, so the signature over the information file fails.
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
    // The port comes from a local QTcpServer rather than the test server, so no HTTP answer comes
    // from it.
    if (what == "server unreachable") {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        s.infoUrl = QUrl("http://127.0.0.1:" + QString::number(closed.serverPort()) + "/myup/myupwz.inf");
    }
    // The second file's connection is cut after a few bytes, once the first file has already
    // arrived.
    if (what == "connection lost in a download")
        m_server->replies["/myup/1.02/wel.htm"].dropAfter = 4;
    if (what == "file missing on the server")
        m_server->replies.remove("/myup/1.02/wel.htm");
    if (what == "server asks for a password")
        m_server->replies["/myup/myupwz.inf"] = {401, "", false, -1, "WWW-Authenticate: Basic realm=\"vendor\"\r\n"};
    if (what == "server asks for a password with an endless answer") {
        m_server->replies["/myup/myupwz.inf"] = {401, "", false, -1, "WWW-Authenticate: Basic realm=\"vendor\"\r\n"};
        m_server->replies["/myup/myupwz.inf"].endless = true;
    }
    if (what == "a download asks for a proxy password with an endless answer") {
        m_server->replies["/myup/1.02/wel.htm"] = {407, "", false, -1, "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"};
        m_server->replies["/myup/1.02/wel.htm"].endless = true;
    }
    if (what == "server error")
        m_server->replies["/myup/myupwz.inf"] = {503, "busy"};
    // A claimed length of 16 matches "new welcome page", but only 3 bytes are sent. stallMs of 700
    // is far below totalMs of 5000, so the stall limit is what ends the wait.
    if (what == "download stalls") {
        // Part of the file, then nothing, on a connection that stays open.
        m_server->replies["/myup/1.02/wel.htm"].claimedLength = 16;
        m_server->replies["/myup/1.02/wel.htm"].body = "new";
        s.stallMs = 700;
    }
    // Announces 2 GiB, far over any bound on an information file.
    if (what == "information file announced over its bound")
        m_server->replies["/myup/myupwz.inf"].claimedLength = qint64(2) << 30;
    if (what == "information file without end")
        m_server->replies["/myup/myupwz.inf"].endless = true;
    // The signed file's bytes keep coming past its signed size.
    if (what == "file longer than signed")
        m_server->replies["/myup/1.02/wel.htm"].endless = true;
    if (what == "folder the package manager installed") {
        // A package list naming "/.", "/usr" and the program folder itself. cleanPath drops
        // m_root's trailing slash, so the entry names the folder in the same form as the other
        // two.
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
    // The enum is cast to int to compare with the fetched column.
    QCOMPARE(int(run(s)), outcome);
    QCOMPARE(snapshot(m_root), before);
    QVERIFY(snapshot(outside.path()).isEmpty());
}

// The user cancels between the first and second file, and nothing reaches the program folder.
void TestUpgrader::cancelledDownload_changesNothing()
{
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(r, m_keys);
    // The second file never completes, so the download is still waiting on it when the stop flag
    // is set. The expected outcome is Cancelled, not a timeout.
    m_server->replies["/myup/1.02/wel.htm"].hang = true;
    const auto before = snapshot(m_root);
    const SelfUpgrade::Result checked = SelfUpgrade::check(settings());
    QCOMPARE(checked.outcome, SelfUpgrade::Outcome::Update);
    std::atomic_bool stop{false};
    const SelfUpgrade::Result downloaded = SelfUpgrade::download(
        settings(), checked.info,
        [&](qint64 done, qint64) {
            if (done >= 11) // the first file is in: the user presses cancel
                stop = true;
        },
        &stop);
    QCOMPARE(downloaded.outcome, SelfUpgrade::Outcome::Cancelled);
    QCOMPARE(snapshot(m_root), before);
}

void TestUpgrader::failedRename_putsTheOldFilesBack()
{
    // The second file's place is taken by a folder with something in it: its rename fails after
    // the first file has been put in place.
    writeFile(m_root + "help/quillet.qhc/inside", "a folder where a file should go");
    Release r;
    // A new file in a new folder is part of the release. Its removal is also needed for the folder
    // to match the earlier snapshot.
    r.files = {{"quillet", "new program"}, {"myabout/new.htm", "新页面"}, {"help/quillet.qhc", "new help"}};
    publish(r, m_keys);
    const auto before = snapshot(m_root);
    const SelfUpgrade::Result checked = SelfUpgrade::check(settings());
    QCOMPARE(SelfUpgrade::download(settings(), checked.info, {}, nullptr).outcome, SelfUpgrade::Outcome::Done);
    const SelfUpgrade::Result installed = SelfUpgrade::install(settings(), checked.info);
    QCOMPARE(installed.outcome, SelfUpgrade::Outcome::InstallFailed);
    // The failure detail must name the path whose rename failed.
    QVERIFY(installed.detail.contains("help/quillet.qhc"));
    // Rolled back in full: the program's old bytes are back and the added page is gone.
    QCOMPARE(snapshot(m_root), before);
}

// Versions compare as decimal numbers. 1.1 beats 1.01 because 1.10 > 1.01, 1.010 equals it, and
// 1.001 is lower. Anything but digits and a dot, including 1,5, 1e9 and the empty string, is never
// newer.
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

// HttpClient's byte bound, checked with a 1 MiB limit. kSlack allows for what one read can bring
// in past the bound.
void TestUpgrader::limits_enforcedWhileReading()
{
    constexpr qint64 kLimit = 1024 * 1024;
    constexpr qint64 kSlack = 64 * 1024;
    HttpClient::Request request;
    request.url = QUrl(m_server->url() + "/big");
    const HttpClient::Limits limits{2000, 20000, kLimit};
    // A length announced over the bound: refused before any of the body is taken in.
    m_server->replies["/big"] = {200, QByteArray(1000, 'b'), false, qint64(2) << 30};
    HttpClient::Answer answer = HttpClient::fetch(request, limits);
    QCOMPARE(answer.failure, HttpClient::Failure::TooLarge);
    QCOMPARE(answer.received, qint64(0));
    // No length and no end: counted as it arrives, refused one byte past the bound.
    m_server->replies["/big"] = {200, {}};
    m_server->replies["/big"].endless = true;
    QElapsedTimer clock;
    clock.start();
    answer = HttpClient::fetch(request, limits);
    QCOMPARE(answer.failure, HttpClient::Failure::TooLarge);
    // Stops after passing the bound, within one slack's worth of bytes.
    QVERIFY2(answer.received > kLimit && answer.received <= kLimit + kSlack,
             qPrintable(QString::number(answer.received)));
    // A refused answer hands back no body at all, not the part already read.
    QVERIFY(answer.body.isEmpty());
    // Far under the 20000 ms total limit, so the stop came from counting bytes, not from a
    // timeout.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // A length that lies low: only what it announced is taken.
    m_server->replies["/big"] = {200, QByteArray(3 * kLimit, 'l'), false, 10};
    answer = HttpClient::fetch(request, limits);
    QVERIFY(answer.ok);
    QCOMPARE(answer.body, QByteArray(10, 'l'));
    // An error's body is not read, nor that of an answer asking for a password, endless or not,
    // whichever kind of request met it.
    m_server->replies["/big"] = {500, QByteArray(3 * kLimit, 'e')};
    answer = HttpClient::fetch(request, limits);
    QCOMPARE(answer.failure, HttpClient::Failure::Status);
    QCOMPARE(answer.status, 500);
    QVERIFY2(answer.received <= kSlack, qPrintable(QString::number(answer.received)));
    // Every pairing of 401 or 407 with GET, POST and a status-only probe, each with redirects
    // followed and an endless body.
    for (const int status : {401, 407})
        for (const QByteArray method : {"GET", "POST", "probe"}) {
            m_server->replies["/big"] = {status, {}, false, -1,
                                         status == 401 ? "WWW-Authenticate: Basic realm=\"x\"\r\n"
                                                       : "Proxy-Authenticate: Basic realm=\"x\"\r\n"};
            m_server->replies["/big"].endless = true;
            HttpClient::Request asked = request;
            // "probe" is not a method sent on the wire. It stands for a GET with statusOnly set.
            asked.method = method == "probe" ? "GET" : method;
            asked.statusOnly = method == "probe";
            asked.followRedirects = true;
            // The server's count of body bytes pushed, read before and after, bounds what this one
            // request made it send.
            const qint64 sentBefore = m_server->bodyBytesSent();
            answer = HttpClient::fetch(asked, limits);
            const QString what = QString("%1 %2: failure %3, received %4")
                                     .arg(status)
                                     .arg(QString(method))
                                     .arg(int(answer.failure))
                                     .arg(answer.received);
            QVERIFY2(answer.failure == HttpClient::Failure::Status && answer.status == status, qPrintable(what));
            QVERIFY2(answer.received <= kSlack, qPrintable(what));
            // What the server could push is what the connection's buffers hold, never more.
            QVERIFY2(m_server->bodyBytesSent() - sentBefore < 64 * kLimit, qPrintable(what));
        }
}

// The link is put at the staging folder itself or at the folder inside it that holds old files.
void TestUpgrader::stagingThroughALink_neverTouchesWhatItPointsAt_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("staging folder") << ".upgrade";
    QTest::newRow("old files' folder") << ".upgrade/.old";
}

void TestUpgrader::stagingThroughALink_neverTouchesWhatItPointsAt()
{
    QFETCH(QString, link);
    // A folder of the user's elsewhere, with a file and a folder in it.
    QTemporaryDir decoy;
    writeFile(decoy.path() + "/keep.txt", "the user's own file");
    writeFile(decoy.path() + "/sub/keep2.txt", "and another");
    const auto decoyBefore = snapshot(decoy.path() + "/");
    // Makes the link's parent. For .upgrade/.old that creates a real .upgrade to hold the link.
    QDir().mkpath(QFileInfo(m_root + link).absolutePath());
    QVERIFY(QFile::link(decoy.path(), m_root + link));
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(r, m_keys);
    // The upgrade still succeeds, so the link was removed or set aside rather than written
    // through.
    QCOMPARE(run(settings()), SelfUpgrade::Outcome::Done);
    QCOMPARE(bytesOf(snapshot(m_root).value("wel.htm")), QByteArray("new welcome page"));
    // Checked both ways, because exists() is false for a dangling link.
    QVERIFY(!QFileInfo::exists(m_root + ".upgrade") && !QFileInfo(m_root + ".upgrade").isSymLink());
    QCOMPARE(snapshot(decoy.path() + "/"), decoyBefore);
    // A link left there later is removed as a link by the next start, never followed.
    QVERIFY(QFile::link(decoy.path(), m_root + ".upgrade"));
    // Recovery finds no journal behind the link and reports Nothing. It also removes the link
    // itself.
    QCOMPARE(SelfUpgrade::recover(m_root), SelfUpgrade::Recovery::Nothing);
    QVERIFY(!QFileInfo(m_root + ".upgrade").isSymLink());
    QCOMPARE(snapshot(decoy.path() + "/"), decoyBefore);
}

void TestUpgrader::linksMadeMeanwhileAndForeignJournals_neverFollowedNorTrusted()
{
    QTemporaryDir decoy;
    writeFile(decoy.path() + "/keep.txt", "the user's own file");
    const auto decoyBefore = snapshot(decoy.path() + "/");
    // Rewritten with the same bytes init gave it; the snapshot after it is the baseline for
    // everything below.
    writeFile(m_root + "wel.htm", "old welcome page");
    const auto programBefore = snapshot(m_root);
    Release r;
    r.files = {{"quillet", "new program"}, {"myabout/marker.txt", "新版本"}, {"wel.htm", "new welcome page"}};
    publish(r, m_keys);
    const SelfUpgrade::Settings s = settings();

    // The old files' folder made a link while the files come: the install puts nothing through it.
    const SelfUpgrade::Result checked = SelfUpgrade::check(s);
    QCOMPARE(checked.outcome, SelfUpgrade::Outcome::Update);
    bool linked = false;
    const SelfUpgrade::Result downloaded = SelfUpgrade::download(
        s, checked.info,
        [&](qint64, qint64) {
            // The link can only be made once the download has created .upgrade, so it is retried
            // on each progress call until one succeeds.
            if (!linked)
                linked = QFile::link(decoy.path(), m_root + ".upgrade/.old");
        },
        nullptr);
    QVERIFY(linked);
    QCOMPARE(downloaded.outcome, SelfUpgrade::Outcome::Done);
    // The install refuses once the old files' folder has turned into a link. The program folder
    // and the decoy must both be unchanged.
    QCOMPARE(SelfUpgrade::install(s, checked.info).outcome, SelfUpgrade::Outcome::InstallFailed);
    QCOMPARE(snapshot(m_root), programBefore);
    QCOMPARE(snapshot(decoy.path() + "/"), decoyBefore);

    // A journal of an install, with its staged file, as a cut-off install leaves them.
    const QByteArray page = "a page nobody signed";
    // The journal's size and hash match the staged page. Where the journal is found, and its
    // rights, are all that decide whether it is acted on.
    const QByteArray journal =
        QJsonDocument(QJsonObject{{"version", "9.99"},
                                  {"files", QJsonArray{QJsonObject{{"path", "wel.htm"},
                                                                   {"size", double(page.size())},
                                                                   {"sha256", QString::fromLatin1(hexSha(page))},
                                                                   {"executable", false},
                                                                   {"hadOld", true}}}},
                                  {"folders", QJsonArray{}}})
            .toJson();
    const auto stage = [&](const QString& at) {
        writeFile(at + "/wel.htm", page);
        writeFile(at + "/journal.json", journal);
    };
    // The staging folder a link to a folder holding one: the link goes, nothing it holds comes in.
    stage(decoy.path());
    const auto decoyStaged = snapshot(decoy.path() + "/");
    // The decoy already holds a journal and its staged file, so following this link would install
    // the page.
    QVERIFY(QFile::link(decoy.path(), m_root + ".upgrade"));
    QCOMPARE(SelfUpgrade::recover(m_root), SelfUpgrade::Recovery::Nothing);
    // The link is gone and nothing stands in its place.
    QVERIFY(!QFileInfo(m_root + ".upgrade").isSymLink() && !QFileInfo::exists(m_root + ".upgrade"));
    QCOMPARE(snapshot(m_root), programBefore);
    QCOMPARE(snapshot(decoy.path() + "/"), decoyStaged);

    // A journal others may have written is neither trusted nor touched, whichever of the two is open
    // to them; the same journal kept as the program keeps it is finished.
    QDir().mkpath(m_root + ".upgrade");
    stage(m_root + ".upgrade");
    const auto rights = [](const QString& path, QFile::Permissions p) { QVERIFY(QFile::setPermissions(path, p)); };
    const QFile::Permissions folderOwn = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions fileOwn = QFile::ReadOwner | QFile::WriteOwner;
    rights(m_root + ".upgrade", folderOwn | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    rights(m_root + ".upgrade/journal.json", fileOwn);
    QString detail;
    QCOMPARE(SelfUpgrade::recover(m_root, &detail), SelfUpgrade::Recovery::Refused);
    QVERIFY2(detail.contains("not the program's own"), qPrintable(detail));
    rights(m_root + ".upgrade", folderOwn);
    rights(m_root + ".upgrade/journal.json", fileOwn | QFile::WriteOther);
    QCOMPARE(SelfUpgrade::recover(m_root, &detail), SelfUpgrade::Recovery::Refused);
    QVERIFY2(detail.contains("journal.json"), qPrintable(detail));
    // Both refusals leave the old page in place and the journal where it was.
    QCOMPARE(bytesOf(snapshot(m_root).value("wel.htm")), QByteArray("old welcome page"));
    QVERIFY(QFileInfo::exists(m_root + ".upgrade/journal.json"));
    rights(m_root + ".upgrade/journal.json", fileOwn);
    QCOMPARE(SelfUpgrade::recover(m_root), SelfUpgrade::Recovery::Completed);
    // Once both are owner-only, recovery finishes the install and the unsigned page is put in
    // place.
    QCOMPARE(bytesOf(snapshot(m_root).value("wel.htm")), page);
}

void TestUpgrader::foreignStagingFolder_neverEnteredNorRemoved_theUpgradeTakesAFreshName()
{
    // A folder of the user's outside the program folder, with files of its own.
    QTemporaryDir decoy;
    // The decoy gets 200 files, and its whole snapshot is compared at the end.
    for (int i = 0; i < 200; ++i)
        writeFile(decoy.path() + QString("/file%1.txt").arg(i), "the user's own file");
    const auto decoyBefore = snapshot(decoy.path() + "/");
    // A staging folder the program does not trust (others may write it), holding a link to that
    // folder and a folder that someone swaps with a link to it while the upgrade runs.
    const QString foreign = m_root + ".upgrade";
    writeFile(foreign + "/sub/a.txt", "swapped");
    QVERIFY(QFile::link(decoy.path(), foreign + "/outside"));
    // Group write access is what marks this staging folder as not the program's own.
    QVERIFY(QFile::setPermissions(foreign, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup));
    std::atomic_bool swapping{true};
    // Keeps moving sub aside, putting a link to the decoy in its place, then restoring it. Any
    // walk of sub may meet the link at any moment. The loop is capped at 200000 rounds.
    std::thread swapper([&] {
        const QByteArray sub = QFile::encodeName(foreign + "/sub"), aside = QFile::encodeName(foreign + "/sub.real");
        const QByteArray target = QFile::encodeName(decoy.path());
        for (int round = 0; swapping && round < 200000; ++round) {
            if (::rename(sub.constData(), aside.constData()) == 0) {
                [[maybe_unused]] const int linked = ::symlink(target.constData(), sub.constData());
                ::unlink(sub.constData());
                ::rename(aside.constData(), sub.constData());
            }
        }
    });
    // Stops and joins the thread on every way out of the test, including a failed QCOMPARE
    // returning early. Destroying a joinable std::thread would call std::terminate.
    const auto stopSwapping = qScopeGuard([&] {
        swapping = false;
        swapper.join();
    });
    // At the start the folder is named and left alone.
    QString detail;
    QCOMPARE(SelfUpgrade::recover(m_root, &detail), SelfUpgrade::Recovery::Refused);
    QVERIFY2(detail.contains("not the program's own"), qPrintable(detail));
    // Refusing the folder leaves its contents alone, the link inside included.
    QVERIFY(QFileInfo::exists(foreign + "/outside"));
    // An upgrade goes to a staging folder of a fresh name, and leaves the other as it was.
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(r, m_keys);
    QCOMPARE(run(settings()), SelfUpgrade::Outcome::Done);
    // Stopped before the checks, so sub is no longer moving while they run.
    swapping = false;
    QCOMPARE(bytesOf(snapshot(m_root).value("wel.htm")), QByteArray("new welcome page"));
    QCOMPARE(snapshot(decoy.path() + "/"), decoyBefore);
    QVERIFY(QFileInfo(foreign + "/outside").isSymLink());
    // A swap may have been cut off between its two renames, so the file may be under either name.
    QVERIFY(QFileInfo::exists(foreign + "/sub/a.txt") || QFileInfo::exists(foreign + "/sub.real/a.txt"));
    // The fresh staging folder used for this upgrade is not left behind.
    QVERIFY(!QFileInfo::exists(m_root + ".upgrade-1"));
}

// Kills an installer process at random moments and requires recover() to leave either the exact
// old tree or the exact new one.
void TestUpgrader::killedDuringInstall_nextStartLeavesWhollyOldOrWhollyNew()
{
    // An old release of 3,000 files, and a new one of the same files changed, two new files in a
    // new folder, and the program listed first.
    constexpr int kFiles = 3000;
    QTemporaryDir templates;
    const QString oldTree = templates.path() + "/old/";
    // The staged tree is what a finished download leaves in .upgrade. The url fields are never
    // fetched here.
    const QString stagedTree = templates.path() + "/staged/";
    QJsonArray files;
    const auto add = [&](const QString& path, const QByteArray& bytes, bool executable) {
        writeFile(stagedTree + path, bytes);
        files.append(QJsonObject{{"path", path},
                                 {"url", "/x"},
                                 {"size", double(bytes.size())},
                                 {"sha256", QString::fromLatin1(hexSha(bytes))},
                                 {"executable", executable}});
    };
    writeFile(oldTree + "quillet", "old program");
    QFile::setPermissions(oldTree + "quillet", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    add("quillet", "new program", true);
    for (int i = 0; i < kFiles; ++i) {
        // Files are spread over 30 subfolders by i % 30.
        const QString path = QString("pages/%1/page%2.htm").arg(i % 30).arg(i);
        writeFile(oldTree + path, "old page " + QByteArray::number(i));
        // The i % 7 exclamation marks make the new sizes vary. For example, page 10 gets 3 of
        // them.
        add(path, "new page " + QByteArray::number(i) + QByteArray(i % 7, '!'), false);
    }
    add("added/deeper/new1.htm", "a new page", false);
    add("added/new2.htm", "another new page", false);
    // Present only in the old tree, so it must survive into the new one as well.
    writeFile(oldTree + "syslib/funlib.mdb", "the user's database");
    const QByteArray info =
        QJsonDocument(QJsonObject{{"version", "1.02"}, {"date", "2026-12-01"}, {"files", files}}).toJson();
    writeFile(templates.path() + "/info.json", info);

    const QString root = templates.path() + "/program/";
    // Resets the program folder to the old tree with the staged files in .upgrade. cp -a keeps the
    // modes.
    const auto lay = [&] {
        QProcess::execute("rm", {"-rf", root});
        QProcess::execute("cp", {"-a", oldTree, root});
        QProcess::execute("cp", {"-a", stagedTree, root + ".upgrade"});
    };
    // Runs the UPGRADECHILD helper on the folder and the information file. Its first output is
    // taken as the start. killAfterMs of -1 lets it finish, and the time is measured from that
    // first output.
    const auto install = [&](int killAfterMs, qint64* took) {
        QProcess child;
        child.start(UPGRADECHILD, {root, templates.path() + "/info.json"});
        // No output within 10 s makes the trial fail rather than kill a process that never
        // started.
        if (!child.waitForReadyRead(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        if (killAfterMs >= 0) {
            QTest::qSleep(killAfterMs);
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        child.waitForFinished(60000);
        if (took)
            *took = clock.elapsed();
        return true;
    };
    // The whole install once, to know the new folder and how long an install takes.
    lay();
    const auto oldSnapshot = snapshot(oldTree);
    qint64 whole = 0;
    QVERIFY(install(-1, &whole));
    const auto newSnapshot = snapshot(root);
    QVERIFY(!newSnapshot.contains(".upgrade"));
    QCOMPARE(bytesOf(newSnapshot.value("quillet")), QByteArray("new program"));
    QCOMPARE(bytesOf(newSnapshot.value("added/deeper/new1.htm")), QByteArray("a new page"));

    // A fixed seed makes the kill times the same on every run. QUILLET_TRIALS overrides the
    // default of 24.
    QRandomGenerator random(20261213);
    int wholeOld = 0, wholeNew = 0;
    const int trials =
        qEnvironmentVariableIntValue("QUILLET_TRIALS") > 0 ? qEnvironmentVariableIntValue("QUILLET_TRIALS") : 24;
    for (int trial = 0; trial < trials; ++trial) {
        lay();
        // The delay falls in [0, whole + 20) ms, so some kills land after the install has ended.
        // The qMax keeps the bound at least 1 when whole is 0. For example, whole of 300 gives
        // delays from 0 to 319 ms.
        QVERIFY(install(int(random.bounded(qMax<qint64>(1, whole + 20))), nullptr));
        // The next start.
        SelfUpgrade::recover(root);
        const auto after = snapshot(root);
        if (after == oldSnapshot) {
            ++wholeOld;
        } else {
            // Wholly new: any difference is named.
            for (auto it = newSnapshot.cbegin(); it != newSnapshot.cend(); ++it)
                QVERIFY2(after.value(it.key()) == it.value(),
                         qPrintable(QString("trial %1: %2").arg(trial).arg(it.key())));
            QCOMPARE(after.size(), newSnapshot.size());
            ++wholeNew;
        }
    }
    // The split between old and new is only reported, not required.
    qInfo("%d trials over an install of %lld ms: %d wholly old, %d wholly new", trials, whole, wholeOld, wholeNew);
}

QTEST_GUILESS_MAIN(TestUpgrader)
#include "tst_upgrader.moc"
