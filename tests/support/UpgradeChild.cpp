// Installs a staged upgrade the way the program does, for the test that kills it part-way.
// Usage: upgradechild PROGRAM_FOLDER INFORMATION_FILE
#include "online/Upgrader.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    SelfUpgrade::Settings settings;
    settings.folder = QString::fromLocal8Bit(argv[1]);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    SelfUpgrade::Info info;
    QString why;
    if (!SelfUpgrade::parseInfo(file.readAll(), QUrl("http://127.0.0.1/myup/myupwz.inf"), settings.folder, &info,
                                &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    std::printf("installing\n");
    std::fflush(stdout);
    return SelfUpgrade::install(settings, info).outcome == SelfUpgrade::Outcome::Done ? 0 : 1;
}
