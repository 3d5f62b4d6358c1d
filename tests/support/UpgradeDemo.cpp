// Shows the upgrader's windows on a real screen, for looking at them: a test server on 127.0.0.1
// offers a signed newer version (update) or the same one (noupdate), and the main window's
// "升级软件" is pressed. In update mode the second file stops part-way, so the progress window
// stays. In startup mode the program starts as it always does (splash, then main window) and its
// quiet check finds the update; in slowcheck mode the information file trickles in, so the manual
// check's progress window stays; in infostalls and infotoolarge modes the information file stops
// coming or never ends; in nostaging mode every name a staging folder may take is held by a
// folder others may write.
// Usage: upgradedemo update|noupdate|startup|slowcheck|infostalls|infotoolarge|nostaging
#include "app/Startup.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "gui/shell/Unit1.h"
#include "gui/shell/dialogs/AutoUpgrader.h"
#include "support/SignedRelease.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QuilletApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool update = mode != "noupdate";
    QTemporaryDir folder;
    Tmylib::setProgramFolder(folder.path());
    Tdm data;
    FirstRun::run(data, Tmylib::getpath(), {[](const QString&) {}, [](int) {}});
    writeFile(Tmylib::getpath() + "quillet", "old program");
    // The shipped local pages, as beside the program.
    for (const char* page : {"wel.htm", "addtool2.htm"})
        QFile::copy(QStringLiteral(QUILLET_PROGRAM_DIR) + "/" + page, Tmylib::getpath() + page);

    TestHttpServer server;
    qputenv("QUILLET_VENDOR_URL", server.url());
    QTemporaryDir keysDir;
    const KeyPair keys = makeKeys(keysDir.path());
    Release release;
    release.version = update ? "1.02" : "1.01";
    release.note = "新增了网赚知识页面，项目列表打不开时会给出说明。\n修正了导出电子表格时金额列宽度不够的问题。";
    release.files = {{"quillet", QByteArray(3 * 1024 * 1024, 'q')},
                     {"help/quillet.qch", QByteArray(3 * 1024 * 1024, 'h')}};
    publish(server, release, keys, keysDir.path());
    // The second file stops coming after its first MiB.
    TestHttpServer::Reply& stalled = server.replies["/myup/1.02/help/quillet.qch"];
    stalled.claimedLength = stalled.body.size();
    stalled.body.truncate(1024 * 1024);

    TauAutoUpgrader::defaultPublicKey() = keys.publicKey;
    if (mode == "startup")
        return Startup::run(app);
    if (mode == "slowcheck")
        server.replies["/myup/myupwz.inf"].trickleMs = 200;
    // The information file begins, then nothing more comes; or it never ends.
    if (mode == "infostalls") {
        server.replies["/myup/myupwz.inf"].claimedLength = 100000;
        server.replies["/myup/myupwz.inf"].body = "{";
    }
    if (mode == "infotoolarge")
        server.replies["/myup/myupwz.inf"].endless = true;
    // Every name a staging folder may take is held by a folder others may write.
    if (mode == "nostaging")
        for (int i = 0; i <= 9; ++i) {
            const QString name = Tmylib::getpath() + (i == 0 ? QStringLiteral(".upgrade") : QStringLiteral(".upgrade-%1").arg(i));
            QDir().mkpath(name);
            QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther |
                                            QFile::ExeOther);
        }
    Startup::setUpApplication(app);
    TForm1 w;
    w.show();
    QTimer::singleShot(1500, &w, [&w] { w.doupsoft(); });
    return app.exec();
}
