// The upgrader as the user meets it, against a real HTTP server on 127.0.0.1 with a key pair the
// test makes: the quiet check at start-up, the manual check behind "升级软件", the question, the
// progress window, the restart, and a copy of the built program upgraded and started again.
#include "app/wdRunOnce.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "gui/shell/Unit1.h"
#include "gui/shell/dialogs/AutoUpgrader.h"
#include "gui/widgets/DailyLook.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/notifier/MSN_Msg.h"
#include "gui/widgets/notifier/MsgFrm.h"
#include "support/FakeNotices.h"
#include "support/Seams.h"
#include "support/SignedRelease.h"
#include "support/TestHttpServer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <xcb/xcb.h>
#include <csignal>

using O = SelfUpgrade::Outcome;

class TestAutoUpgrader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noUpdate_silentAtStartUp_saidOnTheManualCheck();
    void accepted_questionWithTheNote_filesReplaced_restartRequested();
    void declined_changesNothing();
    void stagingImpossible_saidWithItsReason_nothingChanged();
    void failures_silentAtStartUp_eachSaidOnTheManualCheck_data();
    void failures_silentAtStartUp_eachSaidOnTheManualCheck();
    void cancelInTheProgressWindow_changesNothing();
    void mainWindow_quietAtStartUp_buttonChecksAloud();
    void builtProgram_upgradedAndStartedAgain();
    void startUpQuestion_accepted_leavesExactlyOneCopyFromTheNewFiles();
    void quietQuestion_waitsWhileAnythingModalIsOpen_data();
    void quietQuestion_waitsWhileAnythingModalIsOpen();
    void manualCheck_progressWindowThatCancels();
    void manualCheck_replacesAQuietCheckStillUnderWay();
    void stalledDownload_saysSoAfterTheStallTime();
    void unaskedQuestion_whileAnotherProgramHasTheKeyboard_data();
    void unaskedQuestion_whileAnotherProgramHasTheKeyboard();

private:
    // Runs a check with messages on (the caller's recorder answers the boxes); its outcome.
    O runCheck(TauAutoUpgrader::Messages messages);
    TauAutoUpgrader* makeUpgrader(QWidget* owner);

    QTemporaryDir m_keysDir;
    KeyPair m_keys;
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<TestHttpServer> m_server;
    QWidget* m_owner = nullptr;
};

void TestAutoUpgrader::initTestCase()
{
    m_keys = makeKeys(m_keysDir.path() + "/keys");
}

void TestAutoUpgrader::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    writeFile(m_folder->path() + "quillet", "old program");
    writeFile(m_folder->path() + "wel.htm", "old welcome page");
    m_server = std::make_unique<TestHttpServer>();
    qputenv("QUILLET_VENDOR_URL", m_server->url());
    // What the quiet check says waits for its owner to be shown.
    m_owner = new QWidget;
    m_owner->show();
}

void TestAutoUpgrader::cleanup()
{
    delete m_owner;
    m_server.reset();
    m_folder.reset();
    qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:9");
}

TauAutoUpgrader* TestAutoUpgrader::makeUpgrader(QWidget* owner)
{
    auto* upgrader = new TauAutoUpgrader(owner);
    upgrader->PublicKey = m_keys.publicKey;
    upgrader->PackageList = m_keysDir.path() + "/no-such.list";
    return upgrader;
}

O TestAutoUpgrader::runCheck(TauAutoUpgrader::Messages messages)
{
    TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
    upgrader->ShowMessages = messages;
    QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
    upgrader->CheckUpdate(false);
    if (!finished.wait(20000))
        return O::Refused;
    return finished[0][0].value<O>();
}

void TestAutoUpgrader::noUpdate_silentAtStartUp_saidOnTheManualCheck()
{
    Release r;
    r.version = "1.01";
    r.files = {{"quillet", "same program"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    {
        MsgRecorder boxes;
        QCOMPARE(runCheck(TauAutoUpgrader::mAskUpgrade), O::NoUpdate);
        QVERIFY(boxes.seen.isEmpty());
    }
    MsgRecorder boxes;
    QCOMPARE(runCheck(TauAutoUpgrader::allMessages()), O::NoUpdate);
    QCOMPARE(boxes.texts(), QStringList{"你使用的已经是最新版本（V1.01），不需要升级。"});
    QCOMPARE(boxes.seen[0].caption, QString("软件升级"));
    QCOMPARE(boxes.seen[0].owner.data(), m_owner);
}

void TestAutoUpgrader::accepted_questionWithTheNote_filesReplaced_restartRequested()
{
    Release r;
    r.note = "新增了网赚知识页面。\n修正了导出时的问题。";
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}, {"marker.txt", "1.02"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    RestartRecorder restarts;
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    // The quiet check lets the question through.
    QCOMPARE(runCheck(TauAutoUpgrader::mAskUpgrade), O::Done);
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    QCOMPARE(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(boxes.seen[0].text, QString("发现新版本 V1.02（2026-12-01），你现在使用的是 V1.01。\n\n"
                                         "新增了网赚知识页面。\n修正了导出时的问题。\n\n"
                                         "现在下载并安装吗？安装完成后程序会自动重新启动。"));
    QCOMPARE(boxes.seen[1].text, QString("已升级到 V1.02，程序将重新启动。"));
    const auto after = snapshot(m_folder->path());
    QCOMPARE(bytesOf(after.value("quillet")), QByteArray("new program"));
    QVERIFY(QFileInfo(m_folder->path() + "quillet").permissions().testFlag(QFile::ExeOwner));
    QCOMPARE(bytesOf(after.value("marker.txt")), QByteArray("1.02"));
    QVERIFY(!after.contains(".upgrade"));
    QCOMPARE(restarts.requested, QStringList{m_folder->path() + "quillet"});
}

void TestAutoUpgrader::stagingImpossible_saidWithItsReason_nothingChanged()
{
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    // Every name a staging folder may take is held by a folder others may write.
    QStringList names{".upgrade"};
    for (int i = 1; i <= 9; ++i)
        names << QString(".upgrade-%1").arg(i);
    for (const QString& name : std::as_const(names)) {
        QVERIFY(QDir().mkpath(m_folder->path() + name));
        QVERIFY(QFile::setPermissions(m_folder->path() + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                   QFile::WriteOther | QFile::ExeOther));
    }
    const auto before = snapshot(m_folder->path());
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    QCOMPARE(runCheck(TauAutoUpgrader::mAskUpgrade), O::InstallFailed);
    QCOMPARE(boxes.seen.size(), 2);
    QVERIFY2(boxes.seen[1].text.startsWith("无法准备新版本的文件，升级没有完成，程序文件没有改动。") &&
                 boxes.seen[1].text.contains("暂存文件夹都不属于本程序"),
             qPrintable(boxes.seen[1].text));
    QCOMPARE(snapshot(m_folder->path()), before);
}

void TestAutoUpgrader::declined_changesNothing()
{
    Release r;
    r.files = {{"quillet", "new program"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    const auto before = snapshot(m_folder->path());
    RestartRecorder restarts;
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::No};
    QCOMPARE(runCheck(TauAutoUpgrader::allMessages()), O::Cancelled);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(snapshot(m_folder->path()), before);
    QVERIFY(restarts.requested.isEmpty());
    QVERIFY(m_server->paths().contains("/myup/myupwz.inf"));
    QVERIFY(!m_server->paths().contains("/myup/1.02/quillet"));
}

void TestAutoUpgrader::failures_silentAtStartUp_eachSaidOnTheManualCheck_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("unreachable") << "unreachable" << int(O::HostUnreachable)
                                 << "无法连接到升级服务器。请检查网络连接后再试。";
    QTest::newRow("no information file") << "404" << int(O::NoInfoFile)
                                         << "升级服务器上没有找到版本信息文件，暂时无法检查更新。";
    QTest::newRow("password")
        << "401" << int(O::PasswordRequest)
        << "升级服务器要求输入用户名和密码，本程序不会把任何密码发给它。请稍后再试，或联系开发商。";
    QTest::newRow("tampered") << "tampered" << int(O::Refused)
                              << "升级文件没有通过签名或完整性校验，已拒绝安装，程序文件没有改动。";
    QTest::newRow("no key")
        << "no key" << int(O::NoKey)
        << "这份程序无法确认新版本是否真的来自开发商（这个版本没有附带核对升级文件所需的信息），因此不会自动升级。请到开发商网站下载新版本。";
    QTest::newRow("system's package") << "package" << int(O::SystemManaged)
                                      << "这份程序是通过系统的软件包安装的，请使用系统的软件更新来升级。";
    QTest::newRow("information file stalls")
        << "info stalls" << int(O::Stalled)
        << "读取升级服务器上的版本信息文件时连续 5 秒没有收到任何数据，已停止检查更新，程序文件没有改动。请检查网络连接后再试。";
    QTest::newRow("information file over its bound")
        << "info too large" << int(O::Refused) << "升级服务器上的版本信息文件超过了 1024 KB 的上限，已拒绝，程序文件没有改动。";
    QTest::newRow("password asked with an endless answer")
        << "401 endless" << int(O::PasswordRequest)
        << "升级服务器要求输入用户名和密码，本程序不会把任何密码发给它。请稍后再试，或联系开发商。";
    QTest::newRow("server error") << "503" << int(O::ServerError)
                                  << "升级服务器出错了，暂时无法检查或下载新版本。这不是你的网络的问题，请稍后再试。";
}

void TestAutoUpgrader::failures_silentAtStartUp_eachSaidOnTheManualCheck()
{
    QFETCH(QString, what);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    Release r;
    r.files = {{"quillet", "new program"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    if (what == "unreachable") {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:" + QByteArray::number(closed.serverPort()));
    }
    if (what == "404")
        m_server->replies.remove("/myup/myupwz.inf");
    if (what == "401")
        m_server->replies["/myup/myupwz.inf"] = {401, "", false, -1, "WWW-Authenticate: Basic realm=\"v\"\r\n"};
    if (what == "tampered")
        m_server->replies["/myup/myupwz.inf"].body.replace("1.02", "9.99");
    if (what == "info stalls") {
        // Part of the file, then nothing, on a connection that stays open.
        m_server->replies["/myup/myupwz.inf"].claimedLength = 1000000;
        m_server->replies["/myup/myupwz.inf"].body = "{";
    }
    if (what == "info too large")
        m_server->replies["/myup/myupwz.inf"].endless = true;
    if (what == "401 endless") {
        m_server->replies["/myup/myupwz.inf"] = {401, "", false, -1, "WWW-Authenticate: Basic realm=\"v\"\r\n"};
        m_server->replies["/myup/myupwz.inf"].endless = true;
    }
    if (what == "503")
        m_server->replies["/myup/myupwz.inf"] = {503, "overloaded"};
    const auto before = snapshot(m_folder->path());
    for (const bool manual : {false, true}) {
        MsgRecorder boxes;
        TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
        if (what == "no key")
            upgrader->PublicKey.clear();
        if (what == "package") {
            writeFile(m_keysDir.path() + "/quillet.list", QDir::cleanPath(m_folder->path()).toUtf8() + "\n");
            upgrader->PackageList = m_keysDir.path() + "/quillet.list";
        }
        upgrader->ShowMessages = manual ? TauAutoUpgrader::allMessages() : TauAutoUpgrader::mAskUpgrade;
        QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
        upgrader->CheckUpdate(false);
        QVERIFY(finished.wait(20000));
        QCOMPARE(int(finished[0][0].value<O>()), outcome);
        QCOMPARE(boxes.texts(), manual ? QStringList{message} : QStringList());
        if (manual)
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
    }
    QCOMPARE(snapshot(m_folder->path()), before);
}

void TestAutoUpgrader::cancelInTheProgressWindow_changesNothing()
{
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    m_server->replies["/myup/1.02/wel.htm"].hang = true;
    const auto before = snapshot(m_folder->path());
    RestartRecorder restarts;
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::Yes};
    TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
    QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
    upgrader->CheckUpdate(false);
    // The download runs behind the progress window's own loop: the user's press comes from there.
    bool seenWindow = false;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        QProgressDialog* window = LongTask::progress();
        if (window && window->isVisible() && m_server->paths().contains("/myup/1.02/wel.htm")) {
            seenWindow = window->windowModality() == Qt::WindowModal && window->labelText().contains("V1.02");
            // Its 取消, clicked as the user clicks it.
            if (QPushButton* button = window->findChild<QPushButton*>())
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            user.stop();
        }
    });
    user.start(50);
    QVERIFY(finished.wait(20000));
    QVERIFY(seenWindow);
    QCOMPARE(finished[0][0].value<O>(), O::Cancelled);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(snapshot(m_folder->path()), before);
    QVERIFY(restarts.requested.isEmpty());
}

void TestAutoUpgrader::mainWindow_quietAtStartUp_buttonChecksAloud()
{
    // A build without a key: nothing at start-up, a plain word on the button.
    FreshDatabase db;
    MsgRecorder boxes;
    TForm1 w;
    QCOMPARE(w.au1->VersionNumber, QString("1.01"));
    QCOMPARE(w.au1->VersionDate, QString("01/11/2016"));
    QCOMPARE(w.au1->InfoFileURL, QString("/myup/myupwz.inf"));
    QCOMPARE(w.au1->ShowMessages, TauAutoUpgrader::Messages(TauAutoUpgrader::mAskUpgrade));
    QTRY_VERIFY(!w.au1->busy());
    QTest::qWait(200);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(m_server->received.isEmpty() || !m_server->paths().contains("/myup/myupwz.inf"));
    QSignalSpy finished(w.au1, &TauAutoUpgrader::finished);
    userClick(w.ToolButton12);
    QVERIFY(finished.wait(10000));
    QCOMPARE(w.au1->ShowMessages, TauAutoUpgrader::allMessages());
    QCOMPARE(boxes.texts(),
             QStringList{"这份程序无法确认新版本是否真的来自开发商（这个版本没有附带核对升级文件所需的信息），因此不会自动升级。请到开发商网站下载新版本。"});
    QCOMPARE(boxes.seen[0].owner.data(), &w);
}

void TestAutoUpgrader::builtProgram_upgradedAndStartedAgain()
{
    // A copy of the built program with its shipped pages, in a folder of its own.
    const QString built = QStringLiteral(QUILLET_PROGRAM_DIR) + "/";
    const QString folder = m_folder->path();
    QFile::remove(folder + "quillet");
    QFile::remove(folder + "wel.htm");
    QDir().mkpath(folder + "plugins");
    for (const char* name :
         {"quillet", "plugins/quillet_browser.so", "plugins/quillet_crypto.so", "wel.htm", "login.htm", "addtool2.htm"})
        QVERIFY(QFile::copy(built + name, folder + name));
    QFile::setPermissions(folder + "quillet", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(folder + "系统数据/bg.dat", "the user's settings stay as they are");
    QFile exe(built + "quillet");
    QVERIFY(exe.open(QIODevice::ReadOnly));
    Release r;
    r.files = {{"quillet", exe.readAll()},
               {"wel.htm", "<html><body><h1>新版本的欢迎页</h1></body></html>"},
               {"marker.txt", "the new version"}};
    publish(*m_server, r, m_keys, m_keysDir.path());

    // The new program is started the way the program restarts itself, from the upgraded folder.
    QProcess program;
    RestartRecorder restarts([&program](const QString& path) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLET_INSTANCE", "quillet-test-upgraded");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLET_VENDOR_URL", "http://127.0.0.1:9");
        program.setProcessEnvironment(env);
        program.start(path, {});
    });
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    QCOMPARE(runCheck(TauAutoUpgrader::allMessages()), O::Done);
    QCOMPARE(restarts.requested, QStringList{folder + "quillet"});
    QVERIFY(program.waitForStarted(10000));
    QCOMPARE(snapshot(folder).value("marker.txt").endsWith("the new version"), true);
    QVERIFY(bytesOf(snapshot(folder).value("wel.htm")).contains("新版本的欢迎页"));
    QCOMPARE(bytesOf(snapshot(folder).value("系统数据/bg.dat")), QByteArray("the user's settings stay as they are"));
    // It runs: it claims its single-instance slot and keeps running.
    const auto listening = [] {
        QLocalSocket probe;
        probe.connectToServer(wdRunOnce::socketPath("quillet-test-upgraded"));
        return probe.waitForConnected(200);
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(5000);
}

namespace {
// Whether window's X11 hints carry the urgency flag (WM_HINTS, its first field's bit 8).
bool urgent(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t* c = x11->connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    if (!reply)
        return false;
    const bool set = xcb_get_property_value_length(reply) >= 4 &&
                     (*static_cast<const uint32_t*>(xcb_get_property_value(reply)) & (1u << 8)) != 0;
    std::free(reply);
    return set;
}
} // namespace

namespace {
// The processes whose program is the file at path, as /proc shows them ("(deleted)" when the file
// they run was replaced).
QList<QPair<qint64, QString>> runningFrom(const QString& path)
{
    QList<QPair<qint64, QString>> found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        const QString exe = QFile::symLinkTarget("/proc/" + pid + "/exe");
        if (exe == path || exe == path + " (deleted)")
            found << qMakePair(id, exe);
    }
    return found;
}
} // namespace

void TestAutoUpgrader::startUpQuestion_accepted_leavesExactlyOneCopyFromTheNewFiles()
{
    // The program's real start, copied into a folder of its own with its pages and a database.
    const QString built = QStringLiteral(QUILLET_PROGRAM_DIR) + "/";
    const QString folder = QFileInfo(m_folder->path()).canonicalFilePath() + "/";
    QFile::remove(folder + "quillet");
    QFile::remove(folder + "wel.htm");
    QVERIFY(QFile::copy(STARTUPCHILD, folder + "quillet"));
    QFile::setPermissions(folder + "quillet", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The signature of what it fetches is checked by the crypto module, beside it as in every copy.
    QDir().mkpath(folder + "plugins");
    for (const char* name : {"wel.htm", "login.htm", "addtool2.htm", "plugins/quillet_crypto.so"})
        QVERIFY(QFile::copy(built + name, folder + name));
    {
        Tdm data;
        QVERIFY(FirstRun::run(data, folder, {[](const QString&) {}, [](int) {}}));
    }
    QFile exe(STARTUPCHILD);
    QVERIFY(exe.open(QIODevice::ReadOnly));
    Release r;
    r.files = {{"quillet", exe.readAll()}, {"marker.txt", "the new version"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    // Once the new files are fetched, the server has nothing newer to offer the new copy.
    QTimer flip;
    connect(&flip, &QTimer::timeout, this, [&] {
        if (m_server->paths().contains("/myup/1.02/marker.txt")) {
            Release same = r;
            same.version = "1.01";
            publish(*m_server, same, m_keys, m_keysDir.path());
            flip.stop();
        }
    });
    flip.start(5);

    const QString instance = QStringLiteral("quillet-test-restart-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir config;
    QProcess old;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_INSTANCE", instance);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLET_VENDOR_URL", m_server->url());
    env.insert("QUILLET_TEST_UPDATE_KEY", m_keys.publicKey);
    env.insert("QUILLET_SECRET_STORE", "off");
    env.insert("XDG_CONFIG_HOME", config.path());
    old.setProcessEnvironment(env);
    // Its output goes to a file, as a terminal's would: the new copy inherits it and goes on
    // writing after the old one has ended (a pipe read by this test would be closed by then).
    const QString output = config.path() + "/output.txt";
    old.setStandardOutputFile(output);
    old.setStandardErrorFile(output, QIODevice::Append);
    old.start(folder + "quillet", {});
    QVERIFY(old.waitForStarted(10000));
    const qint64 oldPid = old.processId();
    auto cleanup = qScopeGuard([&] {
        for (const auto& [pid, exe] : runningFrom(folder + "quillet"))
            ::kill(pid_t(pid), SIGKILL);
    });
    // The old copy asks, installs, says so and ends by itself.
    // (The test server answers from this thread's event loop, so the wait keeps it turning.)
    QTRY_VERIFY_WITH_TIMEOUT(old.state() == QProcess::NotRunning, 30000);
    QCOMPARE(old.exitStatus(), QProcess::NormalExit);
    QFile outputFile(output);
    QVERIFY(outputFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(outputFile.readAll());
    QVERIFY2(said.contains("box: 发现新版本 V1.02") && said.contains("box: 已升级到 V1.02，程序将重新启动。"),
             qPrintable(said));
    QCOMPARE(bytesOf(snapshot(folder).value("marker.txt")), QByteArray("the new version"));
    // Exactly one copy runs afterwards: the new one, from the new files, holding the slot.
    const auto listening = [&instance] {
        QLocalSocket probe;
        probe.connectToServer(wdRunOnce::socketPath(instance));
        return probe.waitForConnected(200);
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
    QTest::qWait(1000);
    const auto running = runningFrom(folder + "quillet");
    QCOMPARE(running.size(), 1);
    QVERIFY(running[0].first != oldPid);
    QCOMPARE(running[0].second, folder + "quillet");
}

void TestAutoUpgrader::quietQuestion_waitsWhileAnythingModalIsOpen_data()
{
    QTest::addColumn<QString>("open");
    QTest::newRow("an editor") << "editor";
    QTest::newRow("a long query's progress") << "progress";
    QTest::newRow("a hidden owner (the splash still up)") << "hidden";
}

void TestAutoUpgrader::quietQuestion_waitsWhileAnythingModalIsOpen()
{
    QFETCH(QString, open);
    Release r;
    r.files = {{"quillet", "new program"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::No};
    std::unique_ptr<QDialog> editor;
    std::atomic_bool release{false};
    if (open == "editor") {
        editor = std::make_unique<QDialog>(m_owner);
        editor->setModal(true);
        editor->show();
        QVERIFY(QApplication::activeModalWidget());
    }
    if (open == "hidden")
        m_owner->hide();
    TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
    upgrader->ShowMessages = TauAutoUpgrader::mAskUpgrade;
    QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
    const auto waitAWhile = [&] {
        QTest::qWait(1500);
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(finished.isEmpty());
        QVERIFY(upgrader->busy());
    };
    if (open == "progress") {
        // The check ends while a long query runs behind its progress window.
        upgrader->CheckUpdate(false);
        bool quietMeanwhile = false;
        QTimer::singleShot(1500, this, [&] {
            quietMeanwhile = boxes.seen.isEmpty() && finished.isEmpty() && upgrader->busy();
            release = true;
        });
        LongTask::runToEnd(m_owner, "query", [&](const LongTask::Work&) {
            while (!release)
                QThread::msleep(10);
        });
        QVERIFY(quietMeanwhile);
    } else {
        upgrader->CheckUpdate(false);
        waitAWhile();
    }
    if (open == "editor")
        editor->close();
    if (open == "hidden")
        m_owner->show();
    QVERIFY(finished.wait(5000));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    QCOMPARE(finished[0][0].value<O>(), O::Cancelled);
}

void TestAutoUpgrader::unaskedQuestion_whileAnotherProgramHasTheKeyboard_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("notices");
    for (const char* what : {"the upgrade question", "a failed backup", "a reminder"}) {
        QTest::addRow("%s, without a notification service", what) << QString(what) << false;
        QTest::addRow("%s, desktop notice", what) << QString(what) << true;
    }
}

void TestAutoUpgrader::unaskedQuestion_whileAnotherProgramHasTheKeyboard()
{
    // Focus is the desktop's to give: seen only where something gives it, the X11 desktop of
    // tst_autoupgrader_x11 (openbox) and the Wayland one of tst_autoupgrader_wayland (weston with a
    // seat).
    const bool x11 = QGuiApplication::platformName() == "xcb";
    const bool wayland = QGuiApplication::platformName() == "wayland" && qEnvironmentVariableIsSet("QUILLET_SEAT_DISPLAY");
    if (!(x11 || wayland) || !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a desktop that gives the keyboard (the tst_autoupgrader_x11 and _wayland runs)");
    QFETCH(QString, what);
    QFETCH(bool, notices);
    std::unique_ptr<FakeNotices> service;
    if (notices) {
        service = std::make_unique<FakeNotices>();
        QVERIFY(service->isRegistered());
    }
    // The program's window has the keyboard first (given by the window manager, as a click would;
    // weston gives it to each new window), then the user goes to another program.
    const QByteArray owner = QByteArray::number(qulonglong(m_owner->winId()));
    for (int tries = 0; x11 && tries < 50 && !m_owner->isActiveWindow(); ++tries) {
        QProcess::execute("xdotool", {"windowactivate", owner});
        QTest::qWait(200);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_owner->isActiveWindow(), 15000);
    QProcess holder;
    holder.start(FOCUSHOLDER, {});
    const auto stopHolder = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    // The user clicks its window (as a task bar would: the window manager gives it the keyboard).
    QByteArray heard;
    const auto holderSaid = [&](const char* word) {
        heard += holder.readAllStandardOutput();
        return heard.contains(word);
    };
    if (x11)
        QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute("xdotool", {"search", "--sync", "--name", "focus holder",
                                                               "windowactivate"}) == 0 || holderSaid("active"),
                                 15000);
    QTRY_VERIFY_WITH_TIMEOUT(holderSaid("active"), 15000);
    heard.clear();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationInactive, 15000);

    MsgRecorder boxes;
    boxes.answers = {QMessageBox::No};
    bool said = false;
    std::unique_ptr<DailyLook> daily;
    TauAutoUpgrader* upgrader = nullptr;
    TMSN_Msg notifier;
    QPointer<TMsgForm> popup;
    if (what == "the upgrade question") {
        Release r;
        r.files = {{"quillet", "new program"}};
        publish(*m_server, r, m_keys, m_keysDir.path());
        upgrader = makeUpgrader(m_owner);
        upgrader->ShowMessages = TauAutoUpgrader::mAskUpgrade;
        upgrader->CheckUpdate(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->paths().contains("/myup/myupwz.inf.minisig"), 15000);
    } else if (what == "a failed backup") {
        daily = std::make_unique<DailyLook>(m_owner, [] {}, nullptr);
        daily->sayWhenFree([&said] { said = true; }, "自动备份没有完成", "点击这里回到 Quillet 查看原因。");
    } else {
        // A reminder is said at once: by the desktop, else by the program's own popup, which
        // never takes the keyboard.
        notifier.setMsgCaption("到期提醒");
        notifier.setMsgInfo("理财“稳盈 90 天”已于 2026-12-13 到期，本金 1,000,000.00 元。");
        popup = notifier.Show();
        QVERIFY(popup);
    }
    // Several rounds of waiting: no question is asked, and the other program keeps the keyboard.
    QTest::qWait(2500);
    QVERIFY(boxes.seen.isEmpty() && !said);
    QVERIFY2(!holderSaid("lost"), "the other program lost the keyboard");
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
    if (notices) {
        // A notice asks for the user, once; its click brings the window forward.
        QTRY_COMPARE_WITH_TIMEOUT(service->summaries.size(), 1, 15000);
        QCOMPARE(service->summaries[0], what == "the upgrade question" ? QString("发现新版本 V1.02")
                                        : what == "a failed backup"    ? QString("自动备份没有完成")
                                                                       : QString("到期提醒"));
        if (popup) {
            // Its click is the message's click, which the main window answers by coming forward.
            QVERIFY(!popup->isVisible());
            QSignalSpy clicked(popup.data(), &TMsgForm::messageClicked);
            service->click(service->lastId);
            QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 15000);
            QVERIFY2(!holderSaid("lost"), "the other program lost the keyboard");
            return;
        }
        service->click(service->lastId);
    } else if (popup) {
        QVERIFY2(popup && popup->isVisible(), "the reminder's popup does not show");
        // The user closes it with a click in its close area, and still types into the other program.
        const QPoint corner(popup->width() - 10, 10);
        QWidget* target = popup->childAt(corner) ? popup->childAt(corner) : popup.data();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(popup.data(), corner));
        QTRY_VERIFY_WITH_TIMEOUT(!popup || !popup->isVisible(), 15000);
        QVERIFY2(!holderSaid("lost"), "the other program lost the keyboard");
        return;
    } else if (x11) {
        // Meanwhile the window asks for attention in the way every window manager reads: the
        // urgency flag of its hints.
        QTRY_VERIFY_WITH_TIMEOUT(urgent(m_owner), 15000);
        // The user comes back to the program's window.
        QCOMPARE(QProcess::execute("xdotool", {"windowactivate", owner}), 0);
    }
    if (wayland) {
        // Weston 10 has no activation requests: the user comes back by leaving the other program,
        // which gives the keyboard back to the program's window.
        holder.kill();
    }
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationActive, 15000);
    // Now it is said.
    if (upgrader) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 15000);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    } else if (daily) {
        QTRY_VERIFY_WITH_TIMEOUT(said, 15000);
    }
    // Once the user is back, the window no longer asks.
    if (x11 && !notices)
        QTRY_VERIFY_WITH_TIMEOUT(!urgent(m_owner), 15000);
}

void TestAutoUpgrader::manualCheck_progressWindowThatCancels()
{
    // The information file trickles in a byte at a time: the check would take minutes.
    Release r;
    r.files = {{"quillet", "new program"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    m_server->replies["/myup/myupwz.inf"].trickleMs = 100;
    MsgRecorder boxes;
    TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
    QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
    QString label, button;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        QProgressDialog* window = LongTask::progress();
        if (window && window->isVisible()) {
            label = window->labelText();
            QPushButton* cancel = window->findChild<QPushButton*>();
            if (!cancel)
                return;
            button = cancel->text();
            // The user's click, at the button's place.
            QTest::mouseClick(cancel, Qt::LeftButton);
            user.stop();
        }
    });
    user.start(50);
    upgrader->CheckUpdate(false);
    // (The trickle would take minutes: the check ends long before, once 取消 is pressed.)
    QVERIFY(finished.wait(20000));
    QCOMPARE(label, QString("正在检查新版本……"));
    QCOMPARE(button, QString("取消"));
    QCOMPARE(finished[0][0].value<O>(), O::Cancelled);
    QVERIFY(boxes.seen.isEmpty());
}

void TestAutoUpgrader::manualCheck_replacesAQuietCheckStillUnderWay()
{
    // The server does not answer the quiet check at start-up.
    Release r;
    r.version = "1.01";
    r.files = {{"quillet", "same program"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    m_server->replies["/myup/myupwz.inf"].hang = true;
    MsgRecorder boxes;
    TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
    upgrader->ShowMessages = TauAutoUpgrader::mAskUpgrade;
    upgrader->CheckUpdate(false);
    QTRY_VERIFY(m_server->paths().contains("/myup/myupwz.inf"));
    // Then it does, and the user presses the button: their check runs and speaks.
    m_server->replies["/myup/myupwz.inf"].hang = false;
    QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
    upgrader->ShowMessages = TauAutoUpgrader::allMessages();
    upgrader->CheckUpdate(false);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished[0][0].value<O>(), O::NoUpdate);
    QCOMPARE(boxes.texts(), QStringList{"你使用的已经是最新版本（V1.01），不需要升级。"});
    // The quiet check, given up, says nothing afterwards.
    QTest::qWait(300);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(boxes.seen.size(), 1);
}

void TestAutoUpgrader::stalledDownload_saysSoAfterTheStallTime()
{
    Release r;
    r.files = {{"quillet", "new program"}, {"wel.htm", "new welcome page"}};
    publish(*m_server, r, m_keys, m_keysDir.path());
    // Part of the second file, then nothing on a connection that stays open.
    m_server->replies["/myup/1.02/wel.htm"].claimedLength = 16;
    m_server->replies["/myup/1.02/wel.htm"].body = "new";
    const auto before = snapshot(m_folder->path());
    MsgRecorder boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    TauAutoUpgrader* upgrader = makeUpgrader(m_owner);
    upgrader->StallMs = 1000;
    QSignalSpy finished(upgrader, &TauAutoUpgrader::finished);
    QElapsedTimer clock;
    clock.start();
    upgrader->CheckUpdate(false);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished[0][0].value<O>(), O::Stalled);
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.texts().last(),
             QString("下载新版本时连续 1 秒没有收到任何数据，下载已停止，程序文件没有改动。请检查网络连接后再试。"));
    QCOMPARE(snapshot(m_folder->path()), before);
}

QTEST_MAIN(TestAutoUpgrader)
#include "tst_autoupgrader.moc"
