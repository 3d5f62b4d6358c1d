#include "app/Startup.h"

#include "app/wdRunOnce.h"
#include "app/welcome.h"
#include "core/store/Backups.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Platform.h"
#include "gui/widgets/Restart.h"
#include "gui/widgets/StyleSheet.h"
#include "online/Upgrader.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

QuilletApplication::QuilletApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Before the first window (the splash): the Wayland app id and the name docks match against
    // the installed desktop file.
    setDesktopFileName(QStringLiteral("org.quillet.Quillet"));
}

// The last resort only: every handler of the program runs under ErrorReport::connect or guard, so
// an error reaching this point comes from a path that forgot to; it is still reported, not lost.
bool QuilletApplication::notify(QObject* receiver, QEvent* event)
{
    const auto report = [receiver](const std::exception& e) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ErrorReport::show(qobject_cast<QWidget*>(receiver), e);
            return;
        }
        // Raised on a worker: its report is the window thread's to show, with no owner it could
        // touch from here.
        const std::runtime_error copy(e.what());
        QMetaObject::invokeMethod(
            qApp, [copy] { ErrorReport::show(nullptr, copy); }, Qt::QueuedConnection);
    };
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(std::runtime_error("unknown error"));
    }
    return false;
}

namespace {
int g_signalPipe[2] = {-1, -1};
// A quit signal came: before the message loop runs (during the splash), it ends the start there.
bool g_quitAsked = false;
// The message loop runs: a quit signal closes the program as closing its window would.
bool g_mainLoopRuns = false;

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Its native window made and drawn once off screen, which styles it and lays it out (each part at
// its size, the pages' texts laid out, the glyphs they use drawn), but not yet on screen.
void prepareToShow(QWidget* window)
{
    window->winId();
    window->grab();
}
} // namespace

namespace Startup {

void quitOnSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        // As when the user closes the main window: everything is closed in order. Before the
        // message loop runs, the splash's wait ends here (Qt's quit() waits for the message loop)
        // and the loop is never started.
        g_quitAsked = true;
        if (g_mainLoopRuns)
            QCoreApplication::quit();
        else
            QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void finishInterruptedUpgrade()
{
    const QString folder = Tmylib::getpath();
    QString detail;
    switch (SelfUpgrade::recover(folder, &detail)) {
    case SelfUpgrade::Recovery::Nothing:
        break;
    case SelfUpgrade::Recovery::Completed:
        qInfo("an interrupted upgrade was completed: %s", qUtf8Printable(detail));
        break;
    case SelfUpgrade::Recovery::RolledBack:
        qWarning("an interrupted upgrade was rolled back: %s", qUtf8Printable(detail));
        break;
    case SelfUpgrade::Recovery::Refused:
        qWarning("an interrupted upgrade was left alone: %s", qUtf8Printable(detail));
        break;
    }
}

QString choosePlatform(QString* platform)
{
    platform->clear();
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QString();
    if (!Platform::waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return QString();
    // What the program's windows do (the splash placed, dialogs centred on their owner and kept
    // above, the notifier sliding in, the first copy raised by the second) only X11 lets a program
    // do: in a Wayland session it runs through XWayland unless the user asks otherwise.
    *platform = QStringLiteral("xcb");
    return QStringLiteral("Wayland session: running through XWayland (platform xcb); "
                          "set QT_QPA_PLATFORM=wayland to run natively");
}

void setUpApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("Quillet"));
    // No display name is set: Qt would append it to every window title ("类别维护 — Quillet"), and
    // the titles are the program's own. The desktop file and AppStream data name the program in menus.
    // The icon at the sizes window managers ask for, drawn at build time from its SVG.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(Controls::renderedPixmap(QStringLiteral(":/icons/quillet-%1.pix").arg(size)));
    app.setWindowIcon(icon);

    // Dates, numbers and the file chooser's columns follow Chinese conventions, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt's own texts in Chinese too: its dialogs and the help's panes.
    for (const char* name : {"qtbase_zh_CN", "qt_help_zh_CN"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLatin1String(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(translator);
        else
            delete translator;
    }

    app.setFont(Controls::programFont());

    StyleSheet::useDesktopStyle();
    StyleSheet::apply();
}

int run(QuilletApplication& app)
{
    // The splash goes up before anything slow happens.
    auto* splash = new TForm3;
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    wdRunOnce guard;
    if (guard.AlreadyRunning()) {
        delete splash;
        return 0;
    }

    // An upgrade cut off part-way is finished or undone before anything reads the program folder,
    // and what a restore cut off part-way left is removed.
    finishInterruptedUpgrade();
    Backups::removeInterruptedRestore(Tdm::dbPath());
    quitOnSignals();
    setUpApplication(app);

    // After an upgrade the new program takes the slot over as this copy ends: the event loops
    // running now end, and a loop that has not begun yet ends as soon as it begins.
    Restart::setHandler([&guard](const QString& program) {
        guard.release();
        QProcess::startDetached(program, {});
        QCoreApplication::quit();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });

    Tdm data;
    TForm1 mainWindow;
    QObject::connect(&guard, &wdRunOnce::restoreRequested, &mainWindow, [&mainWindow](const QString& token) {
        qInfo("a later start asked for the main window%s",
              token.isEmpty() ? "" : " (with the desktop's activation token)");
        restoreAndRaise(&mainWindow, token);
    });

    // The window is made ready while the splash waits (styled, laid out, drawn once off screen),
    // so that the end of the wait only has to put it on screen.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] { prepareToShow(&mainWindow); });
    DelayMessages(1500);
    splash->hide();
    // A quit signal during the splash: the window is never shown and the loop never runs. The
    // splash, off the screen, is freed once the window is on its way there.
    if (!g_quitAsked)
        mainWindow.show();
    delete splash;
    int code = 0;
    if (!g_quitAsked) {
        // What the start-up freed (the splash, the set-up's passing work) goes back to the system
        // once the window has painted, instead of staying in the heap for the rest of the run.
        QTimer::singleShot(1000, qApp, [] { ::malloc_trim(0); });
        g_mainLoopRuns = true;
        code = app.exec();
    }
    // The window is closed: a later start begins afresh instead of asking this copy, which is
    // ending, to show a window it no longer has. A backup under way stops.
    guard.release();
    mainWindow.stopWork();
    return code;
}

} // namespace Startup
