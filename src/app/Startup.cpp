#include "app/Startup.h"

#include "app/wdRunOnce.h"
#include "app/welcome.h"
#include "core/store/mydm.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Restart.h"
#include "gui/widgets/StyleSheet.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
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

    setUpApplication(app);

    // After an upgrade the new program takes the slot over as this copy ends.
    Restart::setHandler([&guard](const QString& program) {
        guard.release();
        QProcess::startDetached(program, {});
        QCoreApplication::quit();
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
