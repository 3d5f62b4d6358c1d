// Start-up: one copy per user, handed over between real processes; the splash wait.
#include "app/Startup.h"
#include "app/wdRunOnce.h"
#include "app/welcome.h"
#include "support/ProgramCopy.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {
QString uniqueName(const char* what)
{
    return QStringLiteral("quillet-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// The program, copied into its own folder.
struct Copy : ProgramCopy
{
    Copy(const QString& folder, const QString& instance, const QHash<QString, QString>& extra = {},
         bool readErrors = false)
        : ProgramCopy(QStringLiteral(QUILLET_EXE), folder, instance, extra, readErrors)
    {}
};

bool listening(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(wdRunOnce::socketPath(name));
    const bool ok = probe.waitForConnected(200);
    probe.abort();
    return ok;
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void secondCopy_restoresMinimisedFirstAndEnds();
    void secondCopy_bringsOpenModalDialogToFront();
    void slot_requestLines_data();
    void slot_requestLines();
    void realCopies_oneRunsTheOtherEnds_andSlotIsTakenOverAfterACrash();
    void delayMessages_keepsAnsweringForTheWholeWait();
    void cutOffUpgrade_finishedBeforeTheProgramStarts();
    void slot_thousandsOfIdleConnectionsKeepItsFilesBounded();
    void quitSignalDuringTheSplash_endsTheProgramWithItsSlotFree();
    void twoStartsAtTheSameMoment_leaveOneProgramEveryTime();
    void slowNameLookup_closingEndsAtOnce_andTheNextStartFindsTheSlotFree();
    void x11_windowTitlesExactlyTheProgramsOwn();
    void x11_splashPlacedByTheProgramAlone_keyboardStaysWithTheUser();
    void platform_waylandSessionRunsThroughXWayland_data();
    void platform_waylandSessionRunsThroughXWayland();
    void x11_inAWaylandSession_anXWindowWhoseClassTheDesktopFileNames();
    void slot_livesInThePrivateRuntimeFolder();
    void slot_foreignSocketAtTheOldPlaceAndAFileInTheWay();
    void slot_peerOfAnotherUserIsNotListenedTo();
};

void TestStartup::secondCopy_restoresMinimisedFirstAndEnds()
{
    const QString name = uniqueName("restore");
    wdRunOnce first(name);
    QVERIFY(!first.AlreadyRunning());
    QWidget mainWindow;
    mainWindow.showMinimized();
    QVERIFY(mainWindow.isMinimized());
    QObject::connect(&first, &wdRunOnce::restoreRequested, &mainWindow, [&] { restoreAndRaise(&mainWindow); });
    QSignalSpy asked(&first, &wdRunOnce::restoreRequested);

    // Started by the desktop, which gave it an activation token: the first copy receives it.
    QTemporaryDir dir;
    Copy second(dir.path(), name, {{"XDG_ACTIVATION_TOKEN", "gnome-shell/quillet/2451-3-host_TIME1234"}});
    QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toString(), QString("gnome-shell/quillet/2451-3-host_TIME1234"));
    QVERIFY(!mainWindow.isMinimized());
    QVERIFY(mainWindow.isVisible());
    // The second copy created nothing of its own in its folder.
    QVERIFY(!QFileInfo::exists(dir.path() + "/syslib"));
}

void TestStartup::secondCopy_bringsOpenModalDialogToFront()
{
    const QString name = uniqueName("modal");
    wdRunOnce first(name);
    QVERIFY(!first.AlreadyRunning());
    QWidget mainWindow;
    mainWindow.show();
    QDialog dialog(&mainWindow);
    dialog.setModal(true);
    dialog.show();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QObject::connect(&first, &wdRunOnce::restoreRequested, &mainWindow, [&] { restoreAndRaise(&mainWindow); });

    QSignalSpy asked(&first, &wdRunOnce::restoreRequested);

    // Launched by a desktop that gives a start-up id rather than an activation token.
    QTemporaryDir dir;
    Copy other(dir.path(), name, {{"DESKTOP_STARTUP_ID", "gnome-shell/quillet/2452-4-host_TIME1300"}});
    QTRY_COMPARE_WITH_TIMEOUT(other.process.state(), QProcess::NotRunning, 15000);
    QCOMPARE(other.process.exitCode(), 0);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toString(), QString("gnome-shell/quillet/2452-4-host_TIME1300"));
}

void TestStartup::slot_requestLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("token");
    QTest::newRow("no token") << QByteArray("restore\n") << true << QString();
    QTest::newRow("token") << QByteArray("restore abc_DEF-1:2/3.4\n") << true << QString("abc_DEF-1:2/3.4");
    QTest::newRow("longest token") << "restore " + QByteArray(255, 'x') + "\n" << true << QString(255, 'x');
    QTest::newRow("token too long") << "restore " + QByteArray(256, 'x') + "\n" << false << QString();
    QTest::newRow("empty token") << QByteArray("restore \n") << false << QString();
    QTest::newRow("two words") << QByteArray("restore a b\n") << false << QString();
    QTest::newRow("control character") << QByteArray("restore a\tb\n") << false << QString();
    QTest::newRow("not ASCII") << QByteArray("restore \xe4\xbb\xa4\n") << false << QString();
    QTest::newRow("other word") << QByteArray("restorex\n") << false << QString();
    QTest::newRow("anything else") << QByteArray("GET / HTTP/1.0\n") << false << QString();
}

void TestStartup::slot_requestLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    QFETCH(QString, token);
    // What the first copy makes of the line.
    QString parsed = "unchanged";
    QCOMPARE(wdRunOnce::parseRequest(line, &parsed), taken);
    if (taken)
        QCOMPARE(parsed, token);
    // What a later copy sends: a token no desktop gives is left out, the request still goes.
    if (line.startsWith("restore ")) {
        const QString given = QString::fromLatin1(line.mid(8).chopped(1));
        QCOMPARE(wdRunOnce::request(given), taken ? line : QByteArray("restore\n"));
    }

    // Over a real slot: the line is acted on, or the peer is cut off unanswered.
    const QString name = uniqueName("line");
    wdRunOnce first(name);
    QVERIFY(!first.AlreadyRunning());
    QSignalSpy asked(&first, &wdRunOnce::restoreRequested);
    QLocalSocket peer;
    peer.connectToServer(wdRunOnce::socketPath(name));
    QVERIFY(peer.waitForConnected(1000));
    peer.write(line);
    QTRY_VERIFY(peer.bytesAvailable() > 0 || peer.state() == QLocalSocket::UnconnectedState);
    QCOMPARE(peer.readAll(), taken ? QByteArray("ok\n") : QByteArray());
    QCOMPARE(asked.size(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(asked.first().first().toString(), token);
}

void TestStartup::cutOffUpgrade_finishedBeforeTheProgramStarts()
{
    // An upgrade of 2,000 pages, killed once its journal is written and some files are in place.
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_EXE), root + "quillet"));
    QJsonArray files;
    for (int i = 0; i < 2000; ++i) {
        const QString path = QString("pages/page%1.htm").arg(i);
        const QByteArray bytes = "new page " + QByteArray::number(i);
        QFile old(root + path);
        QDir().mkpath(root + "pages");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old page");
        old.close();
        QDir().mkpath(QFileInfo(root + ".upgrade/" + path).absolutePath());
        QFile staged(root + ".upgrade/" + path);
        QVERIFY(staged.open(QIODevice::WriteOnly));
        staged.write(bytes);
        staged.close();
        files.append(QJsonObject{
            {"path", path},
            {"url", "/x"},
            {"size", double(bytes.size())},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}});
    }
    QFile info(dir.path() + "/info.json");
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write(QJsonDocument(QJsonObject{{"version", "1.02"}, {"files", files}}).toJson());
    info.close();
    QProcess child;
    child.start(UPGRADECHILD, {root, info.fileName()});
    QVERIFY(child.waitForReadyRead(10000));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(root + ".upgrade/journal.json") && clock.elapsed() < 10000)
        QThread::usleep(200);
    QTest::qSleep(20);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));
    if (!QFileInfo::exists(root + ".upgrade/journal.json"))
        QSKIP("the install ended before it could be cut off");

    // The program's next start finishes it, then runs as usual.
    const QString name = uniqueName("recover");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    Copy program(dir.path(), name);
    QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
    // It holds the slot before it looks at its folder; its main window comes after the repair.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(root + ".upgrade"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root + "syslib").isDir(), 15000);
    for (int i = 0; i < 2000; i += 97) {
        QFile page(root + QString("pages/page%1.htm").arg(i));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll(), "new page " + QByteArray::number(i));
    }
    QCOMPARE(program.process.state(), QProcess::Running);
}

void TestStartup::slot_thousandsOfIdleConnectionsKeepItsFilesBounded()
{
    const QString name = uniqueName("flood");
    wdRunOnce first(name);
    QVERIFY(!first.AlreadyRunning());
    QSignalSpy asked(&first, &wdRunOnce::restoreRequested);
    const auto openFiles = [] {
        return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
    };
    const int before = openFiles();
    // Another process of the same user opens 2,000 connections and sends nothing on them.
    QProcess flood;
    flood.start("/usr/bin/python3", {"-c", R"(
import resource, socket, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
held = []
for _ in range(2000):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(sys.argv[1])
    except OSError:
        pass
    held.append(s)
print("held", flush=True)
time.sleep(4)
)",
                            wdRunOnce::socketPath(name)});
    QVERIFY(flood.waitForStarted());
    int most = 0;
    QElapsedTimer clock;
    clock.start();
    while (flood.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        QTest::qWait(50);
        most = qMax(most, openFiles());
    }
    QVERIFY2(most - before < 64, qPrintable(QString("%1 files open at most, %2 before").arg(most).arg(before)));
    // The slot still serves the next copy that asks.
    QLocalSocket second;
    second.connectToServer(wdRunOnce::socketPath(name));
    QVERIFY(second.waitForConnected(1000));
    second.write("restore\n");
    QTRY_COMPARE(asked.size(), 1);
    QTRY_VERIFY(second.bytesAvailable() > 0 || second.waitForReadyRead(10));
    QCOMPARE(second.readAll(), QByteArray("ok\n"));
}

void TestStartup::quitSignalDuringTheSplash_endsTheProgramWithItsSlotFree()
{
    // SIGTERM, SIGINT or SIGHUP at a random moment of the splash's 1.5 s: the program ends as closing
    // it would, and the next start finds the slot free.
    const QString name = uniqueName("splashsignal");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    QRandomGenerator random(20261213);
    const int signals_[] = {SIGTERM, SIGINT, SIGHUP};
    QList<qint64> took;
    for (int trial = 0; trial < 20; ++trial) {
        Copy program(dir.path(), name);
        QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
        const int at = int(random.bounded(0, 1200));
        QTest::qWait(at);
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.process.processId()), signals_[trial % 3]);
        QVERIFY2(program.process.waitForFinished(10000), qPrintable(QString("trial %1 did not end").arg(trial)));
        took << clock.elapsed();
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QVERIFY(!listening(name));
        // Early in the splash, the program does not wait out the splash's second and a half.
        if (at < 500)
            QVERIFY2(took.last() < 700, qPrintable(QString("trial %1: %2 ms after the signal").arg(trial).arg(took.last())));
    }
    std::sort(took.begin(), took.end());
    qInfo("a quit signal during the splash: the program ended %lld ms after it (median), %lld ms at the most",
          took[took.size() / 2], took.last());
}

void TestStartup::twoStartsAtTheSameMoment_leaveOneProgramEveryTime()
{
    // Two starts on the same database at the same moment, as a double click on a slow desktop
    // makes them: one program runs, the other hands its request over and ends, every time.
    const QString name = uniqueName("pairedstarts");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    const int rounds = qEnvironmentVariableIntValue("QUILLET_PAIRED_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QUILLET_PAIRED_ROUNDS")
                           : 100;
    // What a restore cut off by a kill left: gone once a copy has claimed the slot.
    const QString leftover = dir.path() + "/syslib/funlib.mdb.restore";
    QVERIFY(QDir().mkpath(dir.path() + "/syslib"));
    {
        QFile f(leftover);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half a database");
    }
    for (int round = 0; round < rounds; ++round) {
        Copy first(dir.path(), name);
        Copy second(dir.path(), name);
        QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
        QVERIFY(!QFileInfo::exists(leftover));
        // One of the two ends by itself, having handed its request over; the other stays.
        QTRY_VERIFY_WITH_TIMEOUT(first.process.state() == QProcess::NotRunning ||
                                     second.process.state() == QProcess::NotRunning,
                                 15000);
        QProcess& ended = first.process.state() == QProcess::NotRunning ? first.process : second.process;
        QProcess& running = &ended == &first.process ? second.process : first.process;
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        QTest::qWait(200);
        QVERIFY2(running.state() == QProcess::Running, qPrintable(QString("round %1: neither runs").arg(round)));
        ::kill(pid_t(running.processId()), SIGTERM);
        QVERIFY(running.waitForFinished(10000));
        QVERIFY(!listening(name));
    }
}

void TestStartup::slowNameLookup_closingEndsAtOnce_andTheNextStartFindsTheSlotFree()
{
    // The vendor's server behind a name whose look-up takes 8 s.
    const QString name = uniqueName("slowdns");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    Copy slow(dir.path(), name, {{"QUILLET_VENDOR_URL", "http://slow.quillet.test:9"}, {"LD_PRELOAD", SLOWLOOKUP}});
    QProcess& program = slow.process;
    QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
    // Past the splash, the background requests wait on the look-up: the user closes the program
    // (as the session does at its end).
    QTest::qWait(2500);
    QCOMPARE(program.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    const qint64 took = clock.elapsed();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(took < 1000, qPrintable(QString("closing took %1 ms").arg(took)));
    // Started again right away, the program finds no copy running and comes up.
    Copy again(dir.path(), name);
    QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
    QTest::qWait(500);
    QCOMPARE(again.process.state(), QProcess::Running);
}

void TestStartup::x11_windowTitlesExactlyTheProgramsOwn()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server (test.sh runs one)");
    // The real program on the X server: its main window and its first dialog, as the window
    // manager reads their names.
    const QString name = uniqueName("titles");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    Copy program(dir.path(), name, {{"QT_QPA_PLATFORM", "xcb"}});
    const auto netWmName = [](const QString& title) {
        return xWindowProperty({"--name", "^" + title + "$"}, "_NET_WM_NAME");
    };
    QString main, dialog;
    QElapsedTimer clock;
    clock.start();
    while ((main.isEmpty() || dialog.isEmpty()) && clock.elapsed() < 20000) {
        QTest::qWait(300);
        main = netWmName("QuilletV1.0");
        dialog = netWmName("系统初始化");
    }
    QCOMPARE(main, QString("_NET_WM_NAME(UTF8_STRING) = \"QuilletV1.0\""));
    QCOMPARE(dialog, QString("_NET_WM_NAME(UTF8_STRING) = \"系统初始化\""));
}

void TestStartup::x11_splashPlacedByTheProgramAlone_keyboardStaysWithTheUser()
{
    // Seen only on a desktop whose window manager manages windows and gives the keyboard (the
    // tst_startup_x11 run: openbox).
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X11 desktop with a window manager (the tst_startup_x11 run)");
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(10000);
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    };
    // The user is busy in another program, which has the keyboard.
    QProcess holder;
    holder.start(FOCUSHOLDER, {});
    const auto stopHolder = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    QString holderWindow;
    QTRY_VERIFY_WITH_TIMEOUT(!(holderWindow = run("xdotool", {"search", "--onlyvisible", "--pid",
                                                              QString::number(holder.processId())}))
                                  .isEmpty(),
                             15000);
    holderWindow = holderWindow.section('\n', 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(run("xdotool", {"getwindowfocus"}), holderWindow, 15000);

    const QString name = uniqueName("splashx11");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    Copy program(dir.path(), name, {{"QT_QPA_PLATFORM", "xcb"}});
    const QString pid = QString::number(program.process.processId());
    // Looked at again and again while the splash is up (its 1.5 s at least), and once after.
    int seen = 0;
    QString splash;
    for (int look = 0; look < 400; ++look) {
        const QString found = run("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^wel$"});
        if (found.isEmpty()) {
            if (seen > 0)
                break;
            QTest::qWait(50);
            continue;
        }
        splash = found.section('\n', 0, 0);
        const QString managed = run("xprop", {"-root", "_NET_CLIENT_LIST"});
        const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", splash});
        const QString focus = run("xdotool", {"getwindowfocus"});
        // What was read counts only if the splash was still up after it (its end, and the window
        // after it taking the keyboard, may come in between).
        if (!run("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^wel$"}).contains(splash))
            break;
        ++seen;
        // The window manager has not taken it in: no frame, not among its windows.
        QVERIFY2(!managed.contains(QString("0x%1").arg(splash.toULongLong(), 0, 16)),
                 qPrintable("the window manager manages the splash: " + managed));
        // It stands where the program put it, the middle of the screen, at its size.
        QRect expected(QPoint(0, 0), QSize(473, 284));
        expected.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        QVERIFY2(geometry.contains(QString("X=%1\n").arg(expected.x())) &&
                     geometry.contains(QString("Y=%1\n").arg(expected.y())) &&
                     geometry.contains("WIDTH=473\n") && geometry.contains("HEIGHT=284"),
                 qPrintable(geometry));
        // And the user keeps the keyboard.
        QCOMPARE(focus, holderWindow);
        QTest::qWait(50);
    }
    QVERIFY2(seen > 0, "the splash never showed");
    // After it the program's own window comes.
    QVERIFY(!shownWindowClass(program.process.processId()).isEmpty());
}

void TestStartup::platform_waylandSessionRunsThroughXWayland_data()
{
    QTest::addColumn<QString>("chosen");   // QT_QPA_PLATFORM as the user set it ("" for none)
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY
    QTest::addColumn<QString>("session");  // XDG_SESSION_TYPE
    QTest::addColumn<QString>("display");  // DISPLAY
    QTest::addColumn<QString>("platform"); // what the program runs on ("" for Qt's own choice)
    QTest::newRow("Wayland session with XWayland") << ""
                                                   << "wayland-0"
                                                   << "wayland"
                                                   << ":0"
                                                   << "xcb";
    QTest::newRow("only the session type says Wayland") << ""
                                                        << ""
                                                        << "wayland"
                                                        << ":0"
                                                        << "xcb";
    QTest::newRow("the user asks for Wayland") << "wayland"
                                               << "wayland-0"
                                               << "wayland"
                                               << ":0"
                                               << "wayland";
    QTest::newRow("the user asks for anything") << "offscreen"
                                                << "wayland-0"
                                                << "wayland"
                                                << ":0"
                                                << "offscreen";
    QTest::newRow("Wayland without XWayland") << ""
                                              << "wayland-0"
                                              << "wayland"
                                              << ""
                                              << "";
    QTest::newRow("an X11 session") << ""
                                    << ""
                                    << "x11"
                                    << ":0"
                                    << "";
}

void TestStartup::platform_waylandSessionRunsThroughXWayland()
{
    QFETCH(QString, chosen);
    QFETCH(QString, wayland);
    QFETCH(QString, session);
    QFETCH(QString, display);
    QFETCH(QString, platform);
    const QHash<QByteArray, QByteArray> before = {{"QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM")},
                                                  {"WAYLAND_DISPLAY", qgetenv("WAYLAND_DISPLAY")},
                                                  {"XDG_SESSION_TYPE", qgetenv("XDG_SESSION_TYPE")},
                                                  {"DISPLAY", qgetenv("DISPLAY")}};
    const auto restore = qScopeGuard([&] {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            it.value().isEmpty() ? qunsetenv(it.key()) : qputenv(it.key(), it.value());
    });
    const auto set = [](const char* name, const QString& value) {
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value.toUtf8());
    };
    set("QT_QPA_PLATFORM", chosen);
    set("WAYLAND_DISPLAY", wayland);
    set("XDG_SESSION_TYPE", session);
    set("DISPLAY", display);
    QString picked;
    const QString said = Startup::choosePlatform(&picked);
    QCOMPARE(picked.isEmpty() ? chosen : picked, platform);
    // The environment the program's children inherit stays the user's.
    QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), chosen);
    // The log says so only when the program chose.
    QCOMPARE(said.contains("XWayland"), chosen.isEmpty() && platform == "xcb");
}

void TestStartup::x11_inAWaylandSession_anXWindowWhoseClassTheDesktopFileNames()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server (test.sh runs one)");
    // A Wayland session as the program sees one, with no platform chosen by the user: it comes up
    // as an X11 window, says why in its log, and carries the class the desktop file names.
    const QString name = uniqueName("wayland");
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    Copy program(
        dir.path(), name,
        {{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", "wayland-quillet-none"}, {"XDG_SESSION_TYPE", "wayland"}}, true);
    const QString windowClass = shownWindowClass(program.process.processId());
    QVERIFY2(!windowClass.isEmpty(), "no window on the X server");
    QCOMPARE(windowClass, QString("WM_CLASS(STRING) = \"quillet\", \"quillet\""));
    QFile desktop(QStringLiteral(QUILLET_DESKTOP_FILE));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(desktop.readAll()).split('\n').contains("StartupWMClass=quillet"));
    program.process.kill();
    program.process.waitForFinished(5000);
    QVERIFY(QString::fromUtf8(program.process.readAllStandardError()).contains("running through XWayland"));
}

void TestStartup::realCopies_oneRunsTheOtherEnds_andSlotIsTakenOverAfterACrash()
{
    const QString name = uniqueName("real");
    // The copies are killed, so they leave their socket behind: take it away after them.
    const auto removeSocket = qScopeGuard([&] { QFile::remove(wdRunOnce::socketPath(name)); });
    QTemporaryDir dir;
    {
        Copy first(dir.path(), name);
        QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
        // The first copy went on to its main window, whose first activation prepared the database folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.path() + "/syslib").isDir(), 15000);

        Copy second(dir.path(), name);
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 15000);
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(first.process.state(), QProcess::Running);
        // Ended without clearing its slot.
        first.process.kill();
        QVERIFY(first.process.waitForFinished(5000));
    }
    Copy next(dir.path(), name);
    QTRY_VERIFY_WITH_TIMEOUT(listening(name), 15000);
    QTest::qWait(300);
    QCOMPARE(next.process.state(), QProcess::Running);
}

void TestStartup::delayMessages_keepsAnsweringForTheWholeWait()
{
    int fired = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++fired; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    DelayMessages(300);
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(fired >= 5);

    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });
    DelayMessages(0);
    QVERIFY(posted);
}

void TestStartup::slot_livesInThePrivateRuntimeFolder()
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCOMPARE(wdRunOnce::socketPath("slot"), runtime.path() + "/slot");
    {
        wdRunOnce first("slot");
        QVERIFY(!first.AlreadyRunning());
        QVERIFY(QFileInfo(runtime.path() + "/slot").exists());
        QCOMPARE(QFileInfo(runtime.path() + "/slot").permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
    // A runtime folder that others may enter is not used: a private folder of the user's own is.
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777));
    qputenv("XDG_RUNTIME_DIR", open.path().toLocal8Bit());
    const QString fallback = wdRunOnce::socketFolder();
    QVERIFY(!fallback.startsWith(open.path()));
    QCOMPARE(QFileInfo(fallback).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
}

void TestStartup::slot_foreignSocketAtTheOldPlaceAndAFileInTheWay()
{
    // Someone listening at the old, shared place is never asked anything.
    const QString name = uniqueName("foreign");
    QLocalServer foreign;
    QVERIFY(foreign.listen(QDir::tempPath() + "/" + name));
    const auto cleanup = qScopeGuard([&] { foreign.close(); });
    {
        wdRunOnce copy(name);
        QVERIFY(!copy.AlreadyRunning());
        QVERIFY(!foreign.hasPendingConnections());
    }
    // A file at the slot's own place is not the program's: it stays, and the copy runs without the slot.
    const QString path = wdRunOnce::socketPath(uniqueName("file"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    {
        wdRunOnce copy(path);
        QVERIFY(!copy.AlreadyRunning());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep"));
    file.remove();
}

void TestStartup::slot_peerOfAnotherUserIsNotListenedTo()
{
    const QString python = "/usr/bin/python3";
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty() || !QFileInfo::exists(python))
        QSKIP("needs root, setpriv and python3 to speak as another user");
    // A slot in a folder anyone may enter, its socket opened to all: only the credential check is left.
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString path = dir.path() + "/slot";
    wdRunOnce first(path);
    QVERIFY(!first.AlreadyRunning());
    QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
    QSignalSpy asked(&first, &wdRunOnce::restoreRequested);
    const QString speak = "import socket,sys\n"
                          "s=socket.socket(socket.AF_UNIX)\n"
                          "s.connect(sys.argv[1])\n"
                          "print('connected', flush=True)\n"
                          "s.sendall(b'restore\\n')\n"
                          "s.settimeout(2)\n"
                          "try:\n print(s.recv(10))\n"
                          "except Exception:\n print('no answer')\n";
    auto speakAs = [&](const QStringList& user) {
        QProcess peer;
        QSignalSpy finished(&peer, &QProcess::finished);
        if (user.isEmpty())
            peer.start(python, {"-c", speak, path});
        else
            peer.start("setpriv", user + QStringList{python, "-c", speak, path});
        if (!peer.waitForStarted())
            return QByteArray();
        finished.wait(10000); // the slot answers from this event loop meanwhile
        return peer.readAllStandardOutput();
    };
    const QByteArray other = speakAs({"--reuid=65534", "--regid=65534", "--clear-groups"});
    QVERIFY2(other.startsWith("connected"), other.constData());
    QVERIFY2(!other.contains("ok"), other.constData());
    QCOMPARE(asked.size(), 0);
    const QByteArray same = speakAs({});
    QVERIFY2(same.contains("ok"), same.constData());
    QCOMPARE(asked.size(), 1);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
