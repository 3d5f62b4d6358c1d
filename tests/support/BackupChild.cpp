// A program that takes backups of a database one after another, a minute of its clock apart, and
// says so after each: the backup test kills it at random moments and checks what it left.
// Usage: backupchild DATABASE FOLDER
#include "core/store/Backups.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDateTime now(QDate(2026, 12, 13), QTime(8, 0));
    std::printf("started\n");
    std::fflush(stdout);
    for (;;) {
        const Backups::Copy made = Backups::make(database, folder, now);
        std::printf("%s\n", qUtf8Printable(made.path));
        std::fflush(stdout);
        now = now.addSecs(60);
    }
}
