#include "app/Startup.h"

#include "app/wdRunOnce.h"
#include "app/welcome.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Restart.h"
#include "gui/widgets/StyleSheet.h"
#include "online/Upgrader.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QTimer>
#include <QTranslator>

QuilletApplication::QuilletApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{}

// The last resort only: every handler of the program runs under ErrorReport::connect or guard, so
// an error reaching this point comes from a path that forgot to; it is still reported, not lost.
bool QuilletApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorReport::show(qobject_cast<QWidget*>(receiver), e);
    } catch (...) {
        ErrorReport::show(qobject_cast<QWidget*>(receiver), std::runtime_error("unknown error"));
    }
    return false;
}

namespace Startup {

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
    }
}

void setUpApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("Quillet"));
    app.setApplicationDisplayName(QStringLiteral("Quillet"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/quillet.svg")));

    // Dates, numbers and the file chooser's columns follow Chinese conventions, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* qtbase = new QTranslator(&app);
    if (qtbase->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtbase);

    QFont font(QStringLiteral("SimSun"));
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(12);
    app.setFont(font);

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

    // An upgrade cut off part-way is finished or undone before anything reads the program folder.
    finishInterruptedUpgrade();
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
    QObject::connect(&guard, &wdRunOnce::restoreRequested, &mainWindow,
                     [&mainWindow] { restoreAndRaise(&mainWindow); });

    DelayMessages(1500);
    splash->hide();
    delete splash;

    mainWindow.show();
    return app.exec();
}

} // namespace Startup
