// Start-up: one copy per user, handed over between real processes; the splash wait.
#include "app/wdRunOnce.h"
#include "app/welcome.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
QString uniqueName(const char* what)
{
    return QStringLiteral("quillet-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Starts the program, copied into its own folder so that it keeps its files there.
class Copy
{
public:
    Copy(const QString& folder, const QString& instance)
    {
        const QString exe = folder + "/quillet";
        if (!QFileInfo::exists(exe))
            QFile::copy(QStringLiteral(QUILLET_EXE), exe);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLET_INSTANCE", instance);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setProgram(exe);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

bool listening(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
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
    void realCopies_oneRunsTheOtherEnds_andSlotIsTakenOverAfterACrash();
    void delayMessages_keepsAnsweringForTheWholeWait();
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

    QTemporaryDir dir;
    Copy second(dir.path(), name);
    QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(asked.size(), 1);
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

    QTemporaryDir dir;
    Copy other(dir.path(), name);
    QTRY_COMPARE_WITH_TIMEOUT(other.process.state(), QProcess::NotRunning, 15000);
    QCOMPARE(other.process.exitCode(), 0);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
}

void TestStartup::realCopies_oneRunsTheOtherEnds_andSlotIsTakenOverAfterACrash()
{
    const QString name = uniqueName("real");
    // The copies are killed, so they leave their socket behind: take it away after them.
    const auto removeSocket = qScopeGuard([&] { QLocalServer::removeServer(name); });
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

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
