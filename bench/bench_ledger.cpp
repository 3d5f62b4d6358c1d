// Times the income page at 100,000 entries over ten years: the monthly listing, a one-year period
// query, the chart fill and bringing up the page. Usage: bench_ledger [entries] [rounds]
#include "accounts/AccountsPage.h"
#include "investments/InvestmentsPage.h"
#include "ledger/IncomeChart.h"
#include "ledger/IncomePage.h"
#include "ledger/Ledger.h"
#include "ledger/TargetBar.h"
#include "store/FirstRun.h"
#include "store/mydm.h"
#include "ui/common/MsgBox.h"
#include "ui/common/StrGrid.h"
#include "ui/main/StartPage.h"
#include "ui/main/Unit1.h"

#include "util/Clock.h"
#include "util/mylib.h"
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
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
    const int entries = argc > 1 ? QString(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString(argv[2]).toInt() : 15;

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

    TForm1 w;
    w.resize(865, 560);
    w.show();
    w.ToolButton4->click();
    std::printf("rows in this month's listing: %d\n", w.TabSheet4->fg1->rowCountAll() - 2);

    const double listing = medianMs(rounds, [&] { w.TabSheet4->listcount(); });
    w.TabSheet4->td1->setDate(today.addYears(-1));
    w.TabSheet4->td2->setDate(today);
    const double query = medianMs(rounds, [&] { w.TabSheet4->sb1Click(); });
    std::printf("rows in the one-year query: %d\n", w.TabSheet4->fg1->rowCountAll() - 2);
    const double chart = medianMs(rounds, [&] { w.TabSheet4->Chart1->mysetpic(); });
    const double page = medianMs(rounds, [&] {
        w.ToolButton4->click();
        QCoreApplication::processEvents();
    });
    std::printf("median of %d rounds, in milliseconds:\n", rounds);
    std::printf("  monthly listing     %8.2f\n", listing);
    std::printf("  one-year query      %8.2f\n", query);
    std::printf("  chart fill          %8.2f\n", chart);
    std::printf("  open income page    %8.2f\n", page);
    return 0;
}
