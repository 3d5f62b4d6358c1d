// The program's own start (Startup::run, with its real single-instance guard and restart), for the
// test that upgrades it end to end: the upgrade key is the test's (QUILLET_TEST_UPDATE_KEY), and
// each message box is answered Yes or OK and written to standard output as "box: TEXT".
#include "app/Startup.h"
#include "gui/shell/dialogs/AutoUpgrader.h"
#include "gui/widgets/MsgBox.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QuilletApplication app(argc, argv);
    TauAutoUpgrader::defaultPublicKey() = qEnvironmentVariable("QUILLET_TEST_UPDATE_KEY");
    MsgBox::setHandler([](const MsgBox::Request& request) {
        std::printf("box: %s\n", qUtf8Printable(QString(request.text).replace('\n', ' ')));
        std::fflush(stdout);
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    return Startup::run(app);
}
