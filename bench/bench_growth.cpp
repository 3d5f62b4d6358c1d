// How the income page's long work grows with the ledger: the all-dates query and the .xls and .xlsx
// exports of every row it lists, timed and their peak memory taken, on one ledger of the given size.
// scripts/bench.sh runs it at 100,000, 1,000,000 and 4,000,000 entries, with repeated and with
// unique texts, a process each so that every peak is its own; the time per 100,000 rows shows
// whether the growth is linear.
// Usage: bench_growth entries repeated|unique [rounds]
#include "core/store/mydm.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/StrGrid.h"

#include "BenchLedger.h"
#include "Measure.h"

#include <QApplication>
#include <QDateEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_growth entries repeated|unique [rounds]\n");
        return 2;
    }
    const int entries = QString(argv[1]).toInt();
    const bool unique = QString(argv[2]) == QLatin1String("unique");
    const int rounds = argc > 3 ? std::max(1, QString(argv[3]).toInt()) : 3;

    BenchLedger ledger(entries, unique);

    auto* w = new TForm1;
    w->resize(865, 560);
    w->show();
    w->ToolButton4->click();
    QCoreApplication::processEvents();
    IncomePage* page = w->incomePage();
    page->td1->setDate(QDate(1900, 1, 1));
    page->td2->setDate(QDate(2999, 12, 31));

    resetPeak();
    const long before = rssKiB();
    page->sb1Click();
    const long queryPeak = peakKiB();
    const double query = medianMs(rounds, [&] { page->sb1Click(); });
    const int rows = page->fg1->rowCountAll() - 2;

    QTemporaryDir out;
    const ExportFigures xls = exportAll(page, out.path() + QStringLiteral("/all.xls"));
    const ExportFigures xlsx = exportAll(page, out.path() + QStringLiteral("/all.xlsx"));

    const double per = 100000.0 / std::max(rows, 1);
    std::printf("%-9d %-8s | all-dates %7.0f ms (%5.1f per 100k), peak %6.1f MiB (%.1f before) | .xls %7.0f ms (%5.1f "
                "per 100k), %6.1f MiB file, peak %5.1f MiB above the listing | .xlsx %7.0f ms (%5.1f per 100k), %6.1f "
                "MiB file, peak %5.1f MiB above the listing | load %s\n",
                rows, unique ? "unique" : "repeated", query, query * per, double(queryPeak) / 1024,
                double(before) / 1024, xls.ms, xls.ms * per, xls.fileMiB, xls.peakMiB, xlsx.ms, xlsx.ms * per, xlsx.fileMiB,
                xlsx.peakMiB,
                loadAverage().constData());
    delete w;
    return 0;
}
