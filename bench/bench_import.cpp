// The import of a long statement: a file of 100,000 income rows (UTF-8, commas, a header) read,
// previewed and written by the program, beside the sqlite3 shell's .import of the same rows into a
// table of the same shape in a copy of the same database, and their ratio.
// Usage: bench_import [rows] [rounds]
#include "core/ledger/Imports.h"
#include "core/ledger/Statement.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"

#include "Measure.h"
#include "ShellTime.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/resource.h>
#include <cstdio>


int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 100000;
    // At least seven rounds: the ratio told is the median of the rounds' own.
    const int rounds = std::max(7, argc > 2 ? QString(argv[2]).toInt() : 7);
    QTemporaryDir dir;
    const QString statement = dir.filePath(QStringLiteral("statement.csv"));
    {
        QFile f(statement);
        f.open(QIODevice::WriteOnly);
        f.write("日期,金额,来源,备注\n");
        for (int i = 0; i < count; ++i)
            f.write(QStringLiteral("%1,%2.%3,来源%4,第%5笔\n")
                        .arg(QDate(2016, 1, 1).addDays(i % 3650).toString(Qt::ISODate))
                        .arg(1 + i % 5000)
                        .arg(i % 100, 2, 10, QLatin1Char('0'))
                        .arg(i % 20)
                        .arg(i)
                        .toUtf8());
    }
    std::printf("statement of %d rows: %.1f MiB\n", count, double(QFileInfo(statement).size()) / (1024 * 1024));

    QList<double> reading, previewing, writing, whole, shell, peaks, writePeaks;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir program;
        Tmylib::setProgramFolder(program.path());
        Tdm data;
        FirstRun::run(data, Tmylib::getpath(), {[](const QString&) {}, [](int) {}});
        // What the preview holds while it is open: the table read and its rows interpreted.
        const long before = peakKiB();
        resetPeak();
        const long base = peakKiB();
        QElapsedTimer t;
        t.start();
        const Statement::Table table = Statement::readFile(statement);
        const double read = double(t.nsecsElapsed()) / 1e6;
        Statement::Reading how;
        how.columns = Statement::guess(table);
        const Statement::Rows rows = Statement::interpret(table, how);
        const double previewed = double(t.nsecsElapsed()) / 1e6;
        peaks << double(peakKiB() - base) / 1024;
        Q_UNUSED(before);
        const std::vector<qint32> picked = rows.chosenRows();
        Imports::write(data, qsizetype(picked.size()), [&](qsizetype i) { return rows.entry(picked[size_t(i)]); });
        writePeaks << double(peakKiB() - base) / 1024;
        const double done = double(t.nsecsElapsed()) / 1e6;
        reading << read;
        previewing << previewed - read;
        writing << done - previewed;
        whole << done;

        // The shell: the same rows into a table of mycount's shape, in one transaction, in a copy of
        // the same fresh database.
        const QString copy = program.filePath(QStringLiteral("shell.mdb"));
        QFile::copy(Tdm::dbPath(), copy);
        shell << shellMs(copy, QStringLiteral("CREATE TABLE statement (fda TEXT, fm TEXT, fin TEXT, dem TEXT);\n"
                                              "BEGIN;\n.import --csv --skip 1 '%1' statement\n"
                                              "INSERT INTO mycount (fin, fm, fda, dem) SELECT fin, "
                                              "CAST(round(fm * 10000) AS INTEGER), fda, dem FROM statement;\nCOMMIT;\n")
                                   .arg(statement));
        Tmylib::setProgramFolder(QString());
    }
    std::printf("read %.1f ms, preview %.1f ms, write %.1f ms (goal: well under 2 s for 100,000 rows)\n",
                median(reading), median(previewing), median(writing));
    const double fileMiB = double(QFileInfo(statement).size()) / (1024 * 1024);
    std::printf("read and previewed: %.1f ms (goal for 1,000,000 rows: within 10 s); memory it held at its peak: "
                "%.1f MiB, %.2f times the file's %.1f MiB (goal: under 4)\n",
                median(previewing) + median(reading), median(peaks), median(peaks) / fileMiB, fileMiB);
    std::printf("held at the peak of the write as well: %.1f MiB, %.2f times the file's size\n", median(writePeaks),
                median(writePeaks) / fileMiB);
    // The shell's whole resident size at its largest (its .import reads the file as a stream).
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double shellMiB = double(children.ru_maxrss) / 1024;
    std::printf("%-34s %12s %12s %7s\n", "", "program MiB", "sqlite3 MiB", "ratio");
    std::printf("%-34s %12.1f %12.1f %7.2f\n", "memory at the peak (program: added)", median(writePeaks), shellMiB,
                shellMiB > 0 ? median(writePeaks) / shellMiB : 0.0);
    // The program and the shell take turns in each round, so a change of the machine's load moves
    // both alike: the ratio is taken round by round.
    printHeader("in turns with the shell");
    printPaired("statement read, previewed, written", count, Paired{whole, shell}, "sqlite3 .import of the same rows");
    return 0;
}
