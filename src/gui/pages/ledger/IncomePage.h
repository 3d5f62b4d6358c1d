#pragma once
// The income page: the query box, the ledger grid with its total row and target bar, the chart.
#include "core/ledger/Ledger.h"
#include "core/store/FileMark.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <future>
#include <optional>

class ChartPane;
class QDate;
class QDateEdit;
class QGroupBox;
class QTabWidget;
class QToolButton;
class StrGrid;
class TargetBar;

class IncomePage : public QWidget
{
    Q_OBJECT
public:
    explicit IncomePage(QWidget* parent = nullptr);

    QGroupBox* queryBox;
    QDateEdit* td1;
    QDateEdit* td2;
    QToolButton* sb1;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton6;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton8;
    // "导入收入记录…": income from a statement file.
    QToolButton* importButton;
    QTabWidget* fpc;
    QWidget* TabSheet5;
    QWidget* TabSheet6;
    StrGrid* fg1;
    TargetBar* pp1;
    QToolButton* SpeedButton5;
    // The twelve-month chart, from the chart module, made the first time the chart tab comes up;
    // null before then, and when the module cannot be loaded (the chart tab then says so).
    ChartPane* Chart1 = nullptr;

    // Brings the page to its opening state: this month's listing on the first tab, the chart filled.
    void reset();
    // Reads what the page's opening shows (this month's listing and target, the twelve sums) ahead, on a
    // thread of its own, while nothing else is asked of the program (the splash's wait): the next
    // opening shows that reading at once if the database file has not changed since, and reads
    // again if it has, or if the reading failed or the day has turned.
    void readAhead();
    // Whether a reading ahead has ended and waits for the next opening.
    bool hasReadAhead() const;
    // Fills the chart with the income of the last twelve months (kept for the chart until it is made).
    void mysetpic();
    // Sets td1 to the first of the month and td2 to tomorrow.
    void resetQueryDates();
    // Empties the ledger grid to its header and one blank row (named interface; listings reset as they fill).
    void mycountini();
    // Lists the entries of this month up to today with their total, then updates the target bar.
    void listcount();
    // Lists the entries of the period td1..td2 with their total.
    void sb1Click();
    // Writes the total row of the ledger grid; returns the total.
    double showSumInfo();
    // This month's target, 0 when none is stored.
    double getmb();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void fg1DblClick();
    // Chooses a statement file, previews it and writes the income chosen; the listing is refreshed.
    void importStatement();
    // Removes what the last import added, after asking; the listing is refreshed.
    void undoImport();

private:
    // Lists this month as listcount does and fills the chart as mysetpic does, the two read at once.
    void listWithChart();
    // Shows this month's listing, its total and the target bar against this month's target.
    void showMonth(Ledger::Listing&& listing, double target);
    struct Ahead
    {
        QDate today;
        FileMark mark;
        Ledger::Listing listing;
        double target = 0;
        QList<MonthBar> bars;
    };
    // The reading ahead, until an opening takes it.
    std::future<Ahead> m_ahead;
    void showBars(QList<MonthBar>&& bars);
    void makeChart();
    bool m_chartMade = false;
    // The bars the chart shows, as the last filling read them.
    std::optional<QList<MonthBar>> m_bars;
    // Reads a long period off the user-interface thread behind a progress window; empty when the
    // user cancelled.
    std::optional<Ledger::Listing> readLongPeriod(const QDate& from, const QDate& to);
    // Fills the ledger grid with a listing and its total row; the grid takes the listing's columns
    // without copying them.
    void showListing(Ledger::Listing&& listing);
};
