#pragma once
// TForm1: the main window: toolbar, menus, status bar and the stack of pages they switch between.
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "util/RegionalSettings.h"

struct Entry;
class QBarCategoryAxis;
class QBarSeries;
class QChartView;
class QValueAxis;
class TargetBar;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;

class StrGrid;
class WebPane;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // regional: the user's regional settings; null means the system's.
    explicit TForm1(std::unique_ptr<RegionalSettings> regional = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // 0 until the window has been activated once, then 1.
    int isfirst = 0;
    // The program's own version number.
    double mydv1 = 0;
    // Results of the background information requests: ten texts.
    QStringList myip;

    // Toolbar
    QToolBar* tb1;
    QToolButton* tb9;
    QToolButton* ToolButton7;
    QToolButton* ToolButton11;
    QToolButton* ToolButton4;
    QToolButton* ToolButton1;
    QToolButton* ToolButton5;
    QToolButton* ToolButton3;
    QToolButton* ToolButton6;
    QToolButton* ToolButton12;
    WebPane* ad;

    // Menus
    QMenu* N8;
    QMenu* N1;
    QAction* N9;
    QAction* N2;
    QAction* N5;
    QAction* N6;
    QAction* N7;

    // Status bar panels, left to right
    QList<QLabel*> stb1;

    // Pages
    QStackedWidget* pc1;
    QWidget* mts1;
    QLabel* Image1;
    QGroupBox* mymsg1;
    QPlainTextEdit* Memo8;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QMenu* pm1;

    QWidget* TabSheet2;
    WebPane* adweb;

    QWidget* TabSheet3;
    QListWidget* lb1;
    QToolButton* sb17;
    StrGrid* dg1;
    QTabWidget* accountOps;
    QToolButton* SpeedButton9;
    QToolButton* SpeedButton10;
    QToolButton* SpeedButton11;

    QWidget* TabSheet1;

    QWidget* TabSheet4;
    QGroupBox* queryBox;
    QDateEdit* td1;
    QDateEdit* td2;
    QToolButton* sb1;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton6;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton8;
    QTabWidget* fpc;
    QWidget* TabSheet5;
    QWidget* TabSheet6;
    StrGrid* fg1;
    TargetBar* pp1;
    QToolButton* SpeedButton5;
    QChartView* Chart1;
    QBarSeries* Series1;

    QWidget* TabSheet7;
    QToolButton* SpeedButton12;
    QToolButton* SpeedButton13;
    QToolButton* SpeedButton14;
    QToolButton* SpeedButton15;
    QToolButton* SpeedButton16;
    StrGrid* ng1;

    // Start-up steps of the window, in order.
    void FormCreate();
    // Sets the date settings and puts the page frame in order.
    void myini();
    // The start-up date check against the user's regional settings.
    void myinidate();
    // The system's short date format.
    QString GetsysDateFormat() const;
    // First-run check: offers the database set-up when the database file is missing.
    void myinimdb();
    // Writes the current hint into status panel 1.
    void MyHint(const QString& hint);
    // Places the news box in the bottom right corner of the start page, margin pixels from the bottom.
    void placeNews(int bottomMargin);

    // Accounts page
    // Fills lb1 with the category titles, none chosen.
    void readlb();
    // Fills dg1 with the accounts of the chosen category.
    void lb1Click();
    // Fills dg1 with the accounts of category sel; a blank sel leaves the grid as it is.
    void listitem(const QString& sel);
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void sb17Click();

    // Income page
    // Empties the ledger grid: header and one blank row.
    void mycountini();
    // Lists the entries of this month up to today with their total, then updates the target bar.
    void listcount();
    // Lists the entries of the period td1..td2 with their total.
    void sb1Click();
    // Writes the total row of the ledger grid.
    void showSumInfo();
    // This month's target, 0 when none is stored.
    double getmb();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void fg1DblClick();
    void N2Click();
    // Fills the chart with the income of the last twelve months.
    void mysetpic();

    // Investments page
    // Shows the investments page and lists the investments.
    void initng();
    // Lists the investments with their totals.
    void listcount2();
    // Writes the total of the invested amounts into the total row.
    void showSumInfo2();
    // Writes the total of the returns due into the total row.
    void showSumInfo3();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void ng1DblClick();

    // Export and calculator
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton15Click();
    void SpeedButton16Click();

    // Commands
    void mywelcome();
    void ToolButton11Click();
    void ToolButton4Click();
    void ToolButton1Click();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormActivate();
    // The title of the chosen item of lb1, or an empty text.
    QString chosenCategory() const;
    // Opens the account editor; in edit mode for the account named webname.
    void openEditor(int whatdo, const QString& webname);
    // Fills the ledger grid with entries and their total row.
    void showEntries(const QList<Entry>& entries);
    // Sets td1 to the first of the month and td2 to tomorrow.
    void resetQueryDates();
    // Opens an entry or investment editor: adding for a null id, else editing the record id.
    template <typename Editor> void openRecordEditor(const QString& id);
    // The key in the chosen row of a ledger grid; says why not when the row has none.
    std::optional<QString> chosenRecordForEdit(StrGrid* grid, int idColumn);
    // Deletes the record of the chosen row of a ledger grid after confirmation, then refills it.
    void deleteChosenRecord(StrGrid* grid, int idColumn, const std::function<void(qint64)>& remove,
                            const std::function<void()>& refill);
    // Sums a column of a grid's data rows into its total row, on a coloured background.
    static void writeTotal(StrGrid* grid, int col, const QColor& colour);
    // Writes a grid, as shown, to an .xls file the user chooses; amount columns as numbers.
    void exportGrid(StrGrid* grid, const QList<int>& amountColumns);

    QBarCategoryAxis* m_chartMonths = nullptr;
    QValueAxis* m_chartValues = nullptr;
    void buildToolbar();
    void buildMenus();
    void buildStatusBar();
    void buildPages();
    QWidget* buildStartPage();
    QWidget* buildAccountsPage();
    QWidget* buildIncomePage();
    QWidget* buildInvestmentsPage();

    std::unique_ptr<RegionalSettings> m_regional;
    bool m_centred = false;
};
