// Shows the main window on its start page with a chosen background picture, for looking at it:
// the program itself never brings that page up. Usage: startpagedemo PICTURE
#include "app/Startup.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/BackgroundSetting.h"
#include "core/util/mylib.h"
#include "gui/shell/Unit1.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Startup::setUpApplication(app);
    QTemporaryDir folder;
    Tmylib::setProgramFolder(folder.path());
    Tmylib::mycreate(Tmylib::getpath(), QStringLiteral("系统数据"));
    BackgroundSetting::write(BackgroundSetting::filePath(Tmylib::getpath()),
                             BackgroundSetting::encode(QString::fromLocal8Bit(argc > 1 ? argv[1] : ""), false));
    Tdm data;
    FirstRun::run(data, Tmylib::getpath(), {[](const QString&) {}, [](int) {}});
    TForm1 w;
    w.show();
    w.pc1->setCurrentIndex(0);
    return app.exec();
}
