// A program that sets up a database and then writes to it, saying after each write that it is
// done: the crash test kills it at random moments and checks what it left.
// Usage: crashchild PROGRAM_FOLDER WRITES
#include "core/ledger/Ledger.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    Tmylib::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    const int writes = QString::fromLocal8Bit(argv[2]).toInt();
    Tdm data;
    if (!FirstRun::run(data, Tmylib::getpath(), {[](const QString&) {}, [](int) {}}))
        return 1;
    std::printf("created\n");
    std::fflush(stdout);
    for (int i = 1; i <= writes; ++i) {
        const qint64 id = Ledger::add(data, {0, QStringLiteral("来源"), i, QDate(2026, 1, 1), QString()});
        std::printf("%lld\n", qlonglong(id));
        std::fflush(stdout);
    }
    return 0;
}
