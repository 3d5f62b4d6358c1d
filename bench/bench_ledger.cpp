// Times the income page on a large ledger (1,000,000 entries over ten years by default): the monthly
// listing, a one-year and an all-dates query, the chart, bringing up the page, the memory of the
// rows shown, closing the window after a query, and exporting 100,000 rows. Beside each statement's
// time in the program it prints the time of the sqlite3 shell for the same statements on the same
// file, and their ratio. Usage: bench_ledger [entries] [rounds]
#include "core/ledger/Ledger.h"
#include "core/store/Backups.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "core/util/Dates.h"
#include "core/util/mylib.h"
#include "modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/shell/AutoBackup.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/StrGrid.h"

#include "ShellTime.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// The peak resident memory of this process in KiB since the last resetPeak().
long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The time of a whole command, in ms.
double commandMs(const QString& program, const QStringList& arguments)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

// The proportional memory of this process in KiB.
long pssKiB()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    return -1;
}

// The sqlite3 shell's time for statements on file, in ms.
double shellMs(const QString& file, const QStringList& statements)
{
    return shellMs(file, statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n"));
}

double medianMs(int rounds, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QString(argv[1]).toInt() : 1000000;
    const int rounds = argc > 2 ? QString(argv[2]).toInt() : 5;

    QTemporaryDir dir;
    Tmylib::setProgramFolder(dir.path());
    Tdm data;
    FirstRun::run(data, Tmylib::getpath(), {[](const QString&) {}, [](int) {}});
    MsgBox::setHandler([](const MsgBox::Request&) { return QMessageBox::Ok; });

    const QDate today(2026, 12, 13);
    Clock::set(today);
    const QDate first = today.addYears(-10);
    const int days = int(first.daysTo(today)) + 1;
    QRandomGenerator random(20261213);
    QElapsedTimer fill;
    fill.start();
    {
        DbSession db(data);
        db->transaction([&] {
            for (int i = 0; i < entries; ++i) {
                const QDate day = first.addDays(random.bounded(days));
                db->insert(QStringLiteral("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, ?)"),
                           {QStringLiteral("来源%1").arg(random.bounded(20)), qint64(random.bounded(1, 5000000)),
                            day.toString(Qt::ISODate), QStringLiteral("备注")});
            }
        });
    }
    std::printf("filled %d entries over ten years in %.0f ms\n", entries, double(fill.elapsed()));

    const QString file = Tdm::dbPath();
    auto shell = [&](const QStringList& statements) {
        QList<double> times;
        for (int i = 0; i < rounds; ++i)
            times << shellMs(file, statements);
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    auto range = [](const QDate& from, const QDate& to, bool scan) {
        return QStringLiteral("SELECT id, fin, fm, fda, dem FROM mycount%1 WHERE fda >= '%2' AND fda <= '%3'%4")
            .arg(scan ? QStringLiteral(" NOT INDEXED") : QString(), Dates::toText(from), Dates::toText(to),
                 scan ? QString() : QStringLiteral(" ORDER BY id"));
    };
    QStringList chartStatements;
    for (int i = 0; i < 12; ++i) {
        const QDate from = QDate(today.year(), today.month(), 1).addMonths(i - 11);
        chartStatements << QStringLiteral("SELECT SUM(fm) FROM mycount WHERE fda >= '%1' AND fda <= '%2'")
                               .arg(Dates::toText(from), Dates::toText(from.addMonths(1).addDays(-1)));
    }

    const long emptyPss = pssKiB();
    auto* w = new TForm1;
    w->resize(865, 560);
    w->show();
    // The day's backup, which the shown window starts, ends before anything is timed.
    QElapsedTimer backupWait;
    backupWait.start();
    while ((backupWait.elapsed() < 3000 || w->autoBackup->running()) && backupWait.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QElapsedTimer open;
    open.start();
    w->ToolButton4->click();
    QCoreApplication::processEvents();
    const double firstOpen = double(open.nsecsElapsed()) / 1e6;
    IncomePage* page = w->incomePage();
    const int monthRows = page->fg1->rowCountAll() - 2;
    const long pageShownPss = pssKiB();

    struct Row
    {
        const char* what;
        int rows;
        double program;
        double sqlite;
    };
    QList<Row> table;
    table << Row{"monthly listing", monthRows, medianMs(rounds, [&] { page->listcount(); }),
                 shell({range(QDate(today.year(), today.month(), 1), today, false)})};
    page->td1->setDate(today.addYears(-1));
    page->td2->setDate(today);
    const double year = medianMs(rounds, [&] { page->sb1Click(); });
    const int yearRows = page->fg1->rowCountAll() - 2;
    const long yearPss = pssKiB();
    table << Row{"one-year query", yearRows, year, shell({range(today.addYears(-1), today, true)})};

    // Exports of the rows of the one-year query (the first 100,000 of them when there are more).
    QTemporaryDir out;
    FileChooser::setHandler(
        [&out](const FileChooser::Request& r) { return out.path() + QStringLiteral("/export.") + r.defaultSuffix; });
    const double xls = medianMs(rounds, [&] { page->SpeedButton7Click(); });
    FileChooser::setHandler(
        [&out](const FileChooser::Request&) { return out.path() + QStringLiteral("/export.xlsx"); });
    QElapsedTimer exportTimer;
    exportTimer.start();
    page->SpeedButton7Click();
    const double xlsx = double(exportTimer.nsecsElapsed()) / 1e6;

    page->td1->setDate(QDate(1900, 1, 1));
    page->td2->setDate(QDate(2999, 12, 31));
    resetPeak();
    const long beforeAll = peakKiB();
    const double all = medianMs(rounds, [&] { page->sb1Click(); });
    const long allPeak = peakKiB();
    table << Row{"all-dates query", page->fg1->rowCountAll() - 2, all,
                 shell({range(QDate(1900, 1, 1), QDate(2999, 12, 31), true)})};
    table << Row{"twelve-month chart", 12, medianMs(rounds, [&] { page->mysetpic(); }), shell(chartStatements)};
    const double reopen = medianMs(rounds, [&] {
        w->ToolButton4->click();
        QCoreApplication::processEvents();
    });
    // A backup of the whole file, on a worker thread as the program takes it, while the window's
    // event loop goes on: the longest gap between two turns of the loop is what a user would feel.
    QTemporaryDir backups;
    const QString backupFolder = backups.path() + QStringLiteral("/");
    QDateTime backupMoment(today, QTime(8, 0));
    double longestGap = 0;
    QList<double> copyTimes;
    // The daily copy gets the quick check (six days of seven), the weekly one and a restore the full one.
    Backups::Check check = Backups::Check::Quick;
    const auto timeBackup = [&] {
        backupMoment = backupMoment.addSecs(60);
        QString made;
        QElapsedTimer started;
        started.start();
        bool copied = false;
        QThread* worker = QThread::create([&] {
            // The copy reports the first half of the work; its end is the half. The check and the
            // sync follow.
            Job job;
            job.progress = [&](qint64 done, qint64 total) {
                if (2 * done >= total && !copied) {
                    copied = true;
                    copyTimes << double(started.nsecsElapsed()) / 1e6;
                }
            };
            made = Backups::make(file, backupFolder, backupMoment, job, check).path;
        });
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer beat;
        beat.setInterval(1);
        QElapsedTimer sinceLast;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, double(sinceLast.nsecsElapsed()) / 1e6);
            sinceLast.restart();
        });
        sinceLast.start();
        beat.start();
        worker->start();
        loop.exec();
        worker->wait();
        delete worker;
        QFile::remove(made);
    };
    const double backup = medianMs(rounds, timeBackup);
    check = Backups::Check::Full;
    const double fullBackup = medianMs(rounds, timeBackup);
    const QString shellCopy = backupFolder + QStringLiteral("shell.mdb");
    // The shell's .backup writes over the copy it made the round before, as a new file would be.
    const double shellBackup = shell({QStringLiteral(".backup '%1'\nSELECT 1").arg(shellCopy)});
    const auto shellWith = [&](const char* pragma) {
        return shell({QStringLiteral(".backup '%1'\nATTACH '%1' AS copy").arg(shellCopy),
                      QStringLiteral("PRAGMA copy.cache_size = -65536"), QStringLiteral("PRAGMA copy.%1").arg(pragma)});
    };
    const double shellQuick = shellWith("quick_check");
    const double shellChecked = shellWith("integrity_check");

    // Closing after the all-dates query.
    page->sb1Click();
    QElapsedTimer closing;
    closing.start();
    delete w;
    const double close = double(closing.nsecsElapsed()) / 1e6;

    // The floors: a scan that touches every column of the rows a query lists, without showing them.
    auto scan = [&](const QDate& from, const QDate& to) {
        return shell({QStringLiteral("SELECT sum(id), sum(length(fin)), sum(fm), sum(length(fda)), sum(length(dem)) "
                                     "FROM mycount NOT INDEXED WHERE fda >= '%1' AND fda <= '%2'")
                          .arg(Dates::toText(from), Dates::toText(to))});
    };
    const double allScan = scan(QDate(1900, 1, 1), QDate(2999, 12, 31));
    const double yearScan = scan(today.addYears(-1), today);
    // The floor of an export: dd copying the same bytes.
    const QString xlsFile = out.path() + QStringLiteral("/export.xls");
    const double dd = medianMs(rounds, [&] {
        commandMs(QStringLiteral("dd"),
                  {QStringLiteral("if=") + xlsFile, QStringLiteral("of=") + out.path() + QStringLiteral("/dd.xls"),
                   QStringLiteral("bs=1M"), QStringLiteral("status=none")});
    });
    std::printf("\n%-24s %12s %12s %7s %s\n", "against its floor", "program ms", "floor ms", "ratio", "goal");
    std::printf("%-24s %12.1f %12.1f %7.2f %s\n", "all-dates query", all, allScan, allScan > 0 ? all / allScan : 0.0,
                "at most 2 (a scan of every column)");
    std::printf("%-24s %12.1f %12.1f %7.2f %s\n", "one-year query", year, yearScan,
                yearScan > 0 ? year / yearScan : 0.0, "at most 1.3 (its own scan)");
    std::printf("%-24s %12.1f %12.1f %7.2f %s\n", ".xls export", xls, dd, dd > 0 ? xls / dd : 0.0,
                "at most 5 (dd of the same bytes)");
    // The export syncs its file to the disk before it takes the name (a crash never leaves a
    // half-written workbook): beside dd doing the same.
    const double ddSynced =
        commandMs(QStringLiteral("dd"),
                  {QStringLiteral("if=") + xlsFile, QStringLiteral("of=") + out.path() + QStringLiteral("/dd2.xls"),
                   QStringLiteral("bs=1M"), QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
    std::printf("%-24s %12.1f %12.1f %7.2f %s\n", "  beside a synced write", xls, ddSynced,
                ddSynced > 0 ? xls / ddSynced : 0.0, "(dd conv=fsync of the same bytes)");
    std::printf("peak memory of the all-dates query: %.1f MiB (goal: under 150 MiB); the process held %.1f MiB "
                "before it\n",
                double(allPeak) / 1024, double(beforeAll) / 1024);

    std::printf("\n%-20s %9s %12s %12s %7s\n", "operation", "rows", "program ms", "sqlite3 ms", "ratio");
    for (const Row& r : table)
        std::printf("%-20s %9d %12.1f %12.1f %7.2f\n", r.what, r.rows, r.program, r.sqlite,
                    r.sqlite > 0 ? r.program / r.sqlite : 0.0);
    std::printf("\nopening the income page: %.1f ms the first time, %.1f ms after (goal: under 60 ms)\n", firstOpen,
                reopen);
    std::printf("memory for %d rows on screen: %.1f MiB above the page with this month's %d rows (goal for 100,000: "
                "under 30 MiB)\n",
                yearRows, double(yearPss - pageShownPss) / 1024, monthRows);
    std::printf("memory of the process with the empty program: %.1f MiB\n", double(emptyPss) / 1024);
    std::printf("closing the window after the all-dates query: %.1f ms (goal: under 100 ms)\n", close);
    std::printf("\ndaily backup of the %.1f MiB file (copy, quick_check, sync, rename): %.1f ms\n",
                double(QFileInfo(file).size()) / (1024 * 1024), backup);
    std::printf("  sqlite3 .backup and quick_check:         %8.1f ms  ratio %.2f (the same work)\n", shellQuick,
                shellQuick > 0 ? backup / shellQuick : 0.0);
    std::printf("  sqlite3 .backup alone:                   %8.1f ms  ratio %.2f (goal: at most 1.2)\n", shellBackup,
                shellBackup > 0 ? backup / shellBackup : 0.0);
    std::sort(copyTimes.begin(), copyTimes.end());
    const double copyOnly = copyTimes.isEmpty() ? 0 : copyTimes[copyTimes.size() / 2];
    std::printf("  of which the copy itself:                %8.1f ms  ratio %.2f to sqlite3 .backup\n", copyOnly,
                shellBackup > 0 ? copyOnly / shellBackup : 0.0);
    std::printf("weekly backup (copy, integrity_check, sync, rename): %.1f ms\n", fullBackup);
    std::printf("  sqlite3 .backup and integrity_check:     %8.1f ms  ratio %.2f (the same work)\n", shellChecked,
                shellChecked > 0 ? fullBackup / shellChecked : 0.0);
    std::printf("  the window's longest unresponsive moment during it: %.1f ms (goal: under 50 ms)\n", longestGap);
    std::printf("export of %d rows: .xls %.0f ms, .xlsx %.0f ms (goal for 100,000: under 1 s each)\n", yearRows, xls,
                xlsx);
    return 0;
}
