// Times the income page on a large ledger (1,000,000 entries over ten years by default): the monthly
// listing, a one-year and an all-dates query, the chart, bringing up the page, the memory of the
// rows shown, closing the window after a query, exporting 100,000 rows, and the backups. Each time
// is taken in turns with its floor (the sqlite3 shell on the same statements and file, a scan of
// every column, a synced write of the same bytes) in the same rounds, at least seven, and told as
// the median of the rounds' ratios with their range, beside the machine's load average.
// Usage: bench_ledger [entries] [rounds] [unique]: with unique, every entry has a source and a note
// of its own.
#include "core/ledger/Ledger.h"
#include "core/store/Backups.h"
#include "core/store/mydm.h"
#include "core/util/Dates.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/shell/AutoBackup.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/StrGrid.h"

#include "BenchLedger.h"
#include "Measure.h"
#include "ShellTime.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {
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

// The window shown, and the day's backup it starts ended, as a user finds it before the first click.
void showSettled(TForm1* w)
{
    w->resize(865, 560);
    w->show();
    QElapsedTimer backupWait;
    backupWait.start();
    while ((backupWait.elapsed() < 3000 || w->autoBackup->running()) && backupWait.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The income page brought up by its toolbar button, painted: in ms.
double openIncomePage(TForm1* w)
{
    QElapsedTimer open;
    open.start();
    w->ToolButton4->click();
    QCoreApplication::processEvents();
    return double(open.nsecsElapsed()) / 1e6;
}

// One start of the program on the ledger in folder (this program run with --first-opening FOLDER):
// the first opening of the income page in a process of its own, where nothing of the page nor of
// the store's reading is ready yet.
int firstOpeningChild(const QString& folder)
{
    Tmylib::setProgramFolder(folder);
    MsgBox::setHandler([](const MsgBox::Request&) { return QMessageBox::Ok; });
    Clock::set(BenchLedger::today());
    Tdm data;
    auto* w = new TForm1;
    showSettled(w);
    std::printf("%.3f\n", openIncomePage(w));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QString(argv[1]) == QLatin1String("--first-opening"))
        return firstOpeningChild(QString::fromLocal8Bit(argv[2]));
    const int entries = argc > 1 ? QString(argv[1]).toInt() : 1000000;
    // At least seven rounds: a median of per-round ratios needs them.
    const int rounds = std::max(7, argc > 2 ? QString(argv[2]).toInt() : 7);
    const bool unique = argc > 3 && QString(argv[3]) == QLatin1String("unique");

    BenchLedger ledger(entries, unique);
    const QDate today = BenchLedger::today();

    const QString file = Tdm::dbPath();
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
    // The day's backup, which the shown window starts, ends before anything is timed.
    showSettled(w);
    openIncomePage(w);
    IncomePage* page = w->incomePage();
    const int monthRows = page->fg1->rowCountAll() - 2;
    const long pageShownPss = pssKiB();

    // The floors: the sqlite3 shell running the same statements on the same file, and a scan that
    // touches every column of the rows a query lists without showing them.
    const auto shellFloor = [&](const QStringList& statements) {
        return std::function<double()>([&file, statements] {
            return shellMs(file, statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n"));
        });
    };
    const auto scan = [&](const QDate& from, const QDate& to) {
        return shellFloor({QStringLiteral("SELECT sum(id), sum(length(fin)), sum(fm), sum(length(fda)), "
                                          "sum(length(dem)) FROM mycount NOT INDEXED WHERE fda >= '%1' AND fda <= '%2'")
                               .arg(Dates::toText(from), Dates::toText(to))});
    };

    const Paired month = timedPaired(rounds, [&] { page->listcount(); },
                                shellFloor({range(QDate(today.year(), today.month(), 1), today, false)}));
    page->td1->setDate(today.addYears(-1));
    page->td2->setDate(today);
    const Paired year = timedPaired(rounds, [&] { page->sb1Click(); }, shellFloor({range(today.addYears(-1), today, true)}));
    const Paired yearScan = timedPaired(rounds, [&] { page->sb1Click(); }, scan(today.addYears(-1), today));
    const int yearRows = page->fg1->rowCountAll() - 2;
    const long yearPss = pssKiB();

    // The export of the rows of the one-year query (the first 100,000 of them when there are
    // more), beside a write of the same bytes synced to the disk, as the export syncs its file.
    QTemporaryDir out;
    FileChooser::setHandler(
        [&out](const FileChooser::Request& r) { return out.path() + QStringLiteral("/export.") + r.defaultSuffix; });
    const QString xlsFile = out.path() + QStringLiteral("/export.xls");
    const Paired xls = timedPaired(rounds, [&] { page->SpeedButton7Click(); }, [&] {
        return commandMs(QStringLiteral("dd"), {QStringLiteral("if=") + xlsFile,
                                                QStringLiteral("of=") + out.path() + QStringLiteral("/dd.xls"),
                                                QStringLiteral("bs=1M"), QStringLiteral("conv=fsync"),
                                                QStringLiteral("status=none")});
    });
    FileChooser::setHandler(
        [&out](const FileChooser::Request&) { return out.path() + QStringLiteral("/export.xlsx"); });
    const double xlsx = timedMs([&] { page->SpeedButton7Click(); });

    page->td1->setDate(QDate(1900, 1, 1));
    page->td2->setDate(QDate(2999, 12, 31));
    resetPeak();
    const long beforeAll = peakKiB();
    page->sb1Click();
    const long allPeak = peakKiB();
    const Paired all = timedPaired(rounds, [&] { page->sb1Click(); },
                              shellFloor({range(QDate(1900, 1, 1), QDate(2999, 12, 31), true)}));
    const Paired allScan = timedPaired(rounds, [&] { page->sb1Click(); }, scan(QDate(1900, 1, 1), QDate(2999, 12, 31)));
    const int allRows = page->fg1->rowCountAll() - 2;
    // The .xls export of every row listed: what it holds above the listing while it writes.
    const ExportFigures allXls = exportAll(page, out.path() + QStringLiteral("/all.xls"));
    const Paired chart = timedPaired(rounds, [&] { page->mysetpic(); }, shellFloor(chartStatements));
    const double reopen = medianMs(rounds, [&] { openIncomePage(w); });
    // The first opening, in as many starts of the program as there are rounds, one after another on
    // the same ledger: this process has filled the ledger, and its own first opening says little.
    QList<double> firstOpenings;
    for (int r = 0; r < rounds; ++r) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-opening"), Tmylib::getpath()});
        child.waitForFinished(-1);
        bool ok = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (ok)
            firstOpenings << ms;
    }
    std::sort(firstOpenings.begin(), firstOpenings.end());

    // A backup of the whole file, on a worker thread as the program takes it, while the window's
    // event loop goes on: the longest gap between two turns of the loop is what a user would feel.
    QTemporaryDir backups;
    const QString backupFolder = backups.path() + QStringLiteral("/");
    QDateTime backupMoment(today, QTime(8, 0));
    double longestGap = 0;
    double copyMs = 0;
    const auto timeBackup = [&](Backups::Check check) {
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
                    copyMs = double(started.nsecsElapsed()) / 1e6;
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
        return double(started.nsecsElapsed()) / 1e6;
    };
    const QString shellCopy = backupFolder + QStringLiteral("shell.mdb");
    // The shell's .backup writes over the copy it made the round before, as a new file would be.
    const auto shellWith = [&](const char* pragma) {
        return shellFloor({QStringLiteral(".backup '%1'\nATTACH '%1' AS copy").arg(shellCopy),
                           QStringLiteral("PRAGMA copy.cache_size = -65536"), QStringLiteral("PRAGMA copy.%1").arg(pragma)});
    };
    // The daily copy gets the quick check (six days of seven), the weekly one and a restore the full one.
    const Paired daily = paired(rounds, [&] { return timeBackup(Backups::Check::Quick); }, shellWith("quick_check"));
    const Paired copy = paired(
        rounds,
        [&] {
            timeBackup(Backups::Check::Quick);
            return copyMs;
        },
        shellFloor({QStringLiteral(".backup '%1'\nSELECT 1").arg(shellCopy)}));
    const Paired weekly = paired(rounds, [&] { return timeBackup(Backups::Check::Full); }, shellWith("integrity_check"));

    // Closing after the all-dates query.
    page->sb1Click();
    const double close = timedMs([&] { delete w; });

    printHeader("against its floor, timed in turns in the same rounds");
    printPaired("all-dates query", allRows, allScan, "a scan of every column; at most 2");
    printPaired("one-year query", yearRows, yearScan, "its own scan; at most 1.3");
    printPaired(".xls export", yearRows, xls, "dd conv=fsync of the same bytes; at most 5");
    std::printf("peak memory of the all-dates query: %.1f MiB (goal: under 150 MiB); the process held %.1f MiB "
                "before it\n",
                double(allPeak) / 1024, double(beforeAll) / 1024);
    std::printf(".xls export of all %d rows (%.1f MiB): %.0f ms, peak memory %.1f MiB above the listing (goal: under "
                "64 MiB)\n",
                allRows, allXls.fileMiB, allXls.ms, allXls.peakMiB);

    printHeader("beside the sqlite3 shell running the same statements");
    printPaired("monthly listing", monthRows, month, "");
    printPaired("one-year query", yearRows, year, "");
    printPaired("all-dates query", allRows, all, "");
    printPaired("twelve-month chart", 12, chart, "");
    if (firstOpenings.isEmpty())
        std::printf("\nopening the income page: no start of the program answered; %.1f ms after\n", reopen);
    else
        std::printf("\nopening the income page: %.1f ms the first time (median of %d starts, %.1f-%.1f), %.1f ms "
                    "after (goal: under 60 ms)\n",
                    median(firstOpenings), int(firstOpenings.size()), firstOpenings.first(), firstOpenings.last(),
                    reopen);
    std::printf("memory for %d rows on screen: %.1f MiB above the page with this month's %d rows (goal for 100,000: "
                "under 30 MiB)\n",
                yearRows, double(yearPss - pageShownPss) / 1024, monthRows);
    std::printf("memory of the process with the empty program: %.1f MiB\n", double(emptyPss) / 1024);
    std::printf("closing the window after the all-dates query: %.1f ms (goal: under 100 ms)\n", close);

    printHeader(QStringLiteral("backups of the %1 MiB file").arg(double(QFileInfo(file).size()) / (1024 * 1024), 0, 'f', 1)
                    .toUtf8()
                    .constData());
    printPaired("daily (copy, quick_check)", -1, daily, "sqlite3 .backup and quick_check");
    printPaired("  the copy itself", -1, copy, "sqlite3 .backup alone; at most 1.2");
    printPaired("weekly (copy, integrity)", -1, weekly, "sqlite3 .backup and integrity_check");
    std::printf("the window's longest unresponsive moment during them: %.1f ms (goal: under 50 ms)\n", longestGap);
    std::printf("export of %d rows: .xls %.0f ms, .xlsx %.0f ms (goal for 100,000: under 1 s each)\n", yearRows,
                xls.programMs(), xlsx);
    return 0;
}
