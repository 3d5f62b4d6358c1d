// A Wayland desktop (weston with XWayland and a private session bus, started by
// wayland_session.sh): the platform the program chooses, its identity on native Wayland, the
// activation token of a later start, and the notifier's messages through the desktop's service.
#include "app/wdRunOnce.h"
#include "app/welcome.h"
#include "gui/widgets/notifier/MSN_Msg.h"
#include "gui/widgets/notifier/MsgFrm.h"
#include "support/ProgramCopy.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {
const QString kService = "org.freedesktop.Notifications";
const QString kPath = "/org/freedesktop/Notifications";

// The desktop's notification service, as small as the test needs: it keeps what it is sent and
// sends the signals a person's clicks would. It runs on a thread of its own, as a desktop's does
// in a process of its own.
class Notifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Note
    {
        uint id;
        QString app, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    Notifications()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "test-notifications"))
    {}
    ~Notifications() override { QDBusConnection::disconnectFromBus("test-notifications"); }

    bool start()
    {
        return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(kService);
    }
    void stop()
    {
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
    }
    QList<Note> notes() const
    {
        QMutexLocker lock(&mutex);
        return m_notes;
    }
    QList<uint> closedByProgram() const
    {
        QMutexLocker lock(&mutex);
        return m_closed;
    }
    void send(const QString& signal, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(kPath, kService, signal);
        message.setArguments(arguments);
        bus.send(message);
    }

public slots:
    QStringList GetCapabilities() { return {"actions", "body", "body-markup"}; }
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        QMutexLocker lock(&mutex);
        const uint id = uint(m_notes.size()) + 1;
        m_notes.append({id, app, icon, summary, body, actions, hints, timeout});
        // A person quicker than the answer: the click is sent before Notify returns the id.
        if (clickAtOnce)
            send("ActionInvoked", {id, QString("default")});
        return id;
    }
    void CloseNotification(uint id)
    {
        QMutexLocker lock(&mutex);
        m_closed.append(id);
    }

public:
    std::atomic_bool clickAtOnce = false;

private:
    QDBusConnection bus;
    mutable QMutex mutex;
    QList<Note> m_notes;
    QList<uint> m_closed;
};

// The service registered on the bus for as long as it lives (the server runs on its own thread).
struct ServiceOnBus
{
    explicit ServiceOnBus(Notifications* server)
        : server(server)
    {
        QMetaObject::invokeMethod(
            server, [this] { started = this->server->start(); }, Qt::BlockingQueuedConnection);
    }
    ~ServiceOnBus()
    {
        QMetaObject::invokeMethod(
            server, [this] { this->server->stop(); }, Qt::BlockingQueuedConnection);
    }
    Notifications* server;
    bool started = false;
};

QString uniqueName(const char* what)
{
    return QStringLiteral("quillet-wayland-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Reads a running program's error output until it holds text, or 20 s pass.
bool waitForOutput(QProcess& program, QByteArray& seen, const QByteArray& text)
{
    program.waitForStarted();
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < 20000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        seen += program.readAllStandardError();
    }
    return seen.contains(text);
}

QStringList visibleTopLevels()
{
    QStringList names;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << w->objectName();
    return names;
}
} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noChoice_runsThroughXWayland_asTheDesktopFilesWindow();
    void nativeWayland_appIdIsTheDesktopFile_andALaterStartPassesItsToken();
    void nativeWayland_splashStaysSeeThrough();
    void nativeWayland_noticeGoesToTheDesktop_andItsActionIsTheClick();
    void nativeWayland_noticeWithdrawnWhenTheProgramClosesIt();
    void nativeWayland_clickBeforeTheDesktopAnswered_isNotLost();
    void nativeWayland_withoutTheService_thePopupShowsInstead();
    void cleanupTestCase();

private:
    QThread m_serverThread;
    Notifications* m_server = nullptr;
};

void TestWayland::initTestCase()
{
    if (QGuiApplication::platformName() != "wayland" || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("runs inside wayland_session.sh");
    m_server = new Notifications;
    m_server->moveToThread(&m_serverThread);
    connect(&m_serverThread, &QThread::finished, m_server, &QObject::deleteLater);
    m_serverThread.start();
}

void TestWayland::noChoice_runsThroughXWayland_asTheDesktopFilesWindow()
{
    // A user who chose nothing: the program runs through XWayland, and says so.
    const QString name = uniqueName("xwayland");
    QTemporaryDir dir;
    ProgramCopy program(QStringLiteral(QUILLET_EXE), dir.path(), name,
                        {{"QT_QPA_PLATFORM", ""}, {"QUILLET_SECRET_STORE", "off"}, {"XDG_CONFIG_HOME", dir.path()}},
                        true);
    QByteArray log;
    QVERIFY2(waitForOutput(program.process, log, "running through XWayland (platform xcb)"),
             log.right(3000).constData());
    // Its window is an X window on XWayland, of the class the desktop file names.
    const QString windowClass = shownWindowClass(program.process.processId());
    QVERIFY2(!windowClass.isEmpty(), "no window of the program on XWayland");
    QCOMPARE(windowClass, QString("WM_CLASS(STRING) = \"quillet\", \"quillet\""));
    QCOMPARE(program.process.state(), QProcess::Running);
}

void TestWayland::nativeWayland_appIdIsTheDesktopFile_andALaterStartPassesItsToken()
{
    const QString name = uniqueName("native");
    QTemporaryDir dir;
    const QHash<QString, QString> env{
        {"QT_QPA_PLATFORM", "wayland"}, {"QUILLET_SECRET_STORE", "off"}, {"XDG_CONFIG_HOME", dir.path()}};
    QHash<QString, QString> traced = env;
    traced.insert("WAYLAND_DEBUG", "client");
    ProgramCopy first(QStringLiteral(QUILLET_EXE), dir.path(), name, traced, true);
    QByteArray log;
    // The splash is the first window: it already carries the desktop file's name.
    QVERIFY2(waitForOutput(first.process, log, "set_app_id(\"org.quillet.Quillet\")"), log.right(2000).constData());
    QVERIFY2(waitForOutput(first.process, log, "set_title(\"QuilletV1.0\")"), log.right(2000).constData());
    QVERIFY(!log.contains("set_app_id(\"quillet\")"));

    // A later start, launched by the desktop with an activation token, ends at once and hands the
    // token over.
    QHash<QString, QString> launched = env;
    launched.insert("XDG_ACTIVATION_TOKEN", "weston-test-token-1");
    ProgramCopy second(QStringLiteral(QUILLET_EXE), dir.path(), name, launched, true);
    QVERIFY(second.process.waitForFinished(20000));
    QCOMPARE(second.process.exitCode(), 0);
    QVERIFY2(waitForOutput(first.process, log, "asked for the main window (with the desktop's activation token)"),
             log.right(2000).constData());
}

void TestWayland::nativeWayland_splashStaysSeeThrough()
{
    // Wayland has no window opacity: the splash paints its picture see-through on a transparent window.
    TForm3 splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(splash.testAttribute(Qt::WA_TranslucentBackground));
    const QImage drawn = splash.grab().toImage();
    const QRgb middle = drawn.pixel(drawn.width() / 2, drawn.height() / 2);
    QVERIFY2(qAlpha(middle) > 150 && qAlpha(middle) < 200, qPrintable(QString::number(qAlpha(middle))));
}

void TestWayland::nativeWayland_noticeGoesToTheDesktop_andItsActionIsTheClick()
{
    const ServiceOnBus service(m_server);
    QVERIFY(service.started);

    TMSN_Msg notifier;
    notifier.setMsgCaption("到期提醒");
    notifier.setMsgAppName("Quillet");
    notifier.setMsgInfo("理财“稳盈<90天> & 月月利”将于 2026-12-20 到期，本金 1,000,000.00 元。");
    QPointer<TMsgForm> popup = notifier.Show();
    QVERIFY(popup);
    QSignalSpy clicked(popup.data(), &TMsgForm::messageClicked);
    QSignalSpy dismissed(popup.data(), &TMsgForm::closedByUser);

    QTRY_COMPARE(m_server->notes().size(), 1);
    const Notifications::Note note = m_server->notes().first();
    QCOMPARE(note.summary, QString("到期提醒"));
    // The service marks text up: the text is escaped, so that it reads as written.
    QCOMPARE(note.body, QString("理财“稳盈&lt;90天&gt; &amp; 月月利”将于 2026-12-20 到期，本金 1,000,000.00 元。"));
    QCOMPARE(note.app, QString("Quillet"));
    QVERIFY(note.actions.contains("default"));
    QCOMPARE(note.hints.value("desktop-entry").toString(), QString("org.quillet.Quillet"));
    // It stays until the user closes it, as the popup does.
    QCOMPARE(note.timeout, 0);
    // No window of the program's shows, and none took the keyboard.
    QCOMPARE(visibleTopLevels(), QStringList());
    QCOMPARE(QGuiApplication::focusWindow(), nullptr);

    // The user clicks the message, then closes it.
    m_server->send("ActionInvoked", {note.id, QString("default")});
    QTRY_COMPARE(clicked.size(), 1);
    QCOMPARE(dismissed.size(), 0);
    m_server->send("NotificationClosed", {note.id, 2u});
    QTRY_COMPARE(dismissed.size(), 1);
    QTRY_VERIFY(popup.isNull());
    QCOMPARE(clicked.size(), 1);
}

void TestWayland::nativeWayland_noticeWithdrawnWhenTheProgramClosesIt()
{
    const ServiceOnBus service(m_server);
    QVERIFY(service.started);
    const int before = m_server->notes().size();

    TMSN_Msg notifier;
    notifier.setMsgCaption("到期提醒");
    notifier.setMsgInfo("一条将被新提醒替换的消息");
    notifier.setAutoClose(true);
    notifier.setShowDelay(7);
    QPointer<TMsgForm> popup = notifier.Show();
    QVERIFY(popup);
    QTRY_COMPARE(m_server->notes().size(), before + 1);
    const Notifications::Note note = m_server->notes().last();
    // A message that closes by itself closes after the delay.
    QCOMPARE(note.timeout, 7000);
    // The program replaces it (as a newer reminder does): the desktop's copy goes too.
    QVERIFY2(popup, "the popup went away by itself");
    popup->close();
    QTRY_VERIFY(popup.isNull());
    QTRY_VERIFY(m_server->closedByProgram().contains(note.id));
    // Its later closing signal finds nothing to act on.
    m_server->send("NotificationClosed", {note.id, 3u});
    QTest::qWait(100);

    // Closed before the desktop has even answered: withdrawn as soon as it answers.
    QPointer<TMsgForm> brief = notifier.Show();
    QVERIFY(brief);
    brief->close();
    QTRY_COMPARE(m_server->notes().size(), before + 2);
    QTRY_VERIFY(m_server->closedByProgram().contains(m_server->notes().last().id));
}

void TestWayland::nativeWayland_clickBeforeTheDesktopAnswered_isNotLost()
{
    const ServiceOnBus service(m_server);
    QVERIFY(service.started);
    m_server->clickAtOnce = true;
    const auto quick = qScopeGuard([this] { m_server->clickAtOnce = false; });
    TMSN_Msg notifier;
    notifier.setMsgCaption("到期提醒");
    notifier.setMsgInfo("一点就开");
    QPointer<TMsgForm> popup = notifier.Show();
    QVERIFY(popup);
    QSignalSpy clicked(popup.data(), &TMsgForm::messageClicked);
    QTRY_COMPARE(clicked.size(), 1);
}

void TestWayland::nativeWayland_withoutTheService_thePopupShowsInstead()
{
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    QWidget window;
    window.setObjectName("window");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TMSN_Msg notifier;
    notifier.setMsgCaption("提示");
    notifier.setMsgInfo("没有通知服务时，消息以程序自己的窗口显示。");
    QPointer<TMsgForm> popup = notifier.Show();
    QVERIFY(popup);
    // A popup the program withdrew (a desktop's service after all) fails here instead of crashing.
    QTRY_VERIFY(popup && popup->isVisible());
    // It still never takes the keyboard.
    QTest::qWait(300);
    QVERIFY2(popup, "the popup went away");
    QVERIFY(QGuiApplication::focusWindow() != popup->windowHandle());
    popup->close();
}

void TestWayland::cleanupTestCase()
{
    m_serverThread.quit();
    m_serverThread.wait();
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
