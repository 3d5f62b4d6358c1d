// The investments page.
#include "gui/pages/investments/InvestmentsPage.h"

#include "core/investments/Investments.h"
#include "core/store/mydm.h"
#include "core/util/Calculator.h"
#include "core/util/Money.h"
#include "gui/pages/investments/Unit10.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/RecordFlows.h"
#include "gui/widgets/StrGrid.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The grid's columns.
constexpr int kInvestedColumn = 4;
// Column indexes shared by the fill, the totals, the export and the row lookups; kIdColumn holds
// the record key and is kept hidden.
constexpr int kReturnColumn = 5;
constexpr int kIdColumn = 7;
} // namespace

// Lays out the command buttons in a column on the left, with the grid taking the remaining width.
InvestmentsPage::InvestmentsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet7"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SpeedButton12 = Controls::button(this, "SpeedButton12", QStringLiteral("新增一笔"), 120, true);
    SpeedButton13 = Controls::button(this, "SpeedButton13", QStringLiteral("删除选定记录"), 120, true);
    SpeedButton14 = Controls::button(this, "SpeedButton14", QStringLiteral("编辑选定记录"), 120, true);
    SpeedButton15 = Controls::button(this, "SpeedButton15", QStringLiteral("导出为EXCEL"), 120, true);
    SpeedButton16 = Controls::button(this, "SpeedButton16", QStringLiteral("计算器"), 120, true);
    for (QToolButton* b : {SpeedButton12, SpeedButton13, SpeedButton14, SpeedButton15, SpeedButton16})
        left->addWidget(b);
    left->addStretch(1);
    row->addLayout(left);
    // Eight columns: row number, the two dates, name, the two amounts, note and the hidden key.
    ng1 = new StrGrid(this, "ng1",
                      {QStringLiteral("序号"), QStringLiteral("投资日期"), QStringLiteral("项目名称"),
                       QStringLiteral("到期日期"), QStringLiteral("投入金额"), QStringLiteral("到期收益"),
                       QStringLiteral("备注"), QStringLiteral("ID号")},
                      {64, 99, 118, 96, 71, 67, 147, 64});
    // The column kinds tell the grid how to show and read each column; both amount columns are
    // declared so that totals and the export can use them.
    ng1->setDateColumn(1);
    ng1->setDateColumn(3);
    ng1->setAmountColumn(kInvestedColumn);
    ng1->setNumberColumn(kIdColumn);
    ng1->setAmountColumn(kReturnColumn);
    row->addWidget(ng1, 1);

    ErrorReport::connect(SpeedButton12, &QToolButton::clicked, this, &InvestmentsPage::SpeedButton12Click);
    ErrorReport::connect(SpeedButton13, &QToolButton::clicked, this, &InvestmentsPage::SpeedButton13Click);
    ErrorReport::connect(SpeedButton14, &QToolButton::clicked, this, &InvestmentsPage::SpeedButton14Click);
    ErrorReport::connect(ng1, &StrGrid::cellDoubleClicked, this, &InvestmentsPage::ng1DblClick);
    ErrorReport::connect(SpeedButton15, &QToolButton::clicked, this, &InvestmentsPage::SpeedButton15Click);
    ErrorReport::connect(SpeedButton16, &QToolButton::clicked, this, &InvestmentsPage::SpeedButton16Click);
}

// Resets the grid, then fills it through listcount2, which clears it again and sets the real row
// count.
void InvestmentsPage::initng()
{
    ng1->clearData();
    ng1->setRowCountAll(2);
    ng1->setColHidden(kIdColumn, true);
    ng1->setColWidth(0, 50);
    listcount2();
}

void InvestmentsPage::listcount2()
{
    ng1->clearData();
    const QList<Investment> all = Investments::all(*dm);
    // Row 0 is the header, rows 1..n hold the investments and the last row holds the totals: 3
    // investments make 5 rows, with the data in rows 1 to 3 and the totals in row 4.
    ng1->setRowCountAll(int(all.size()) + 2);
    ng1->beginFill();
    for (int i = 0; i < all.size(); ++i) {
        const Investment& v = all[i];
        const int r = i + 1;
        ng1->setDate(1, r, v.fda);
        ng1->setCell(2, r, v.name);
        ng1->setDate(3, r, v.fda2);
        ng1->setAmount(kInvestedColumn, r, v.fin);
        ng1->setAmount(kReturnColumn, r, v.fout);
        ng1->setCell(6, r, v.dem);
        ng1->setNumber(kIdColumn, r, v.id);
    }
    ng1->numberRows(QStringLiteral("汇总"));
    ng1->endFill();
    // The key column is hidden again after the fill, so it stays out of view after every refresh,
    // not only after initng.
    ng1->setColHidden(kIdColumn, true);
    // The totals are written after the rows, because they are summed from them.
    showSumInfo2();
    showSumInfo3();
}

// Scans only the data rows, from 1 up to the row before the totals: with 5 rows, r runs from 1 to
// 3. The key is compared as text, the form in which the grid holds it.
bool InvestmentsPage::chooseInvestment(qint64 id)
{
    for (int r = 1; r + 1 < ng1->rowCountAll(); ++r) {
        if (ng1->cell(kIdColumn, r) == QString::number(id)) {
            ng1->selectDataRow(r);
            return true;
        }
    }
    return false;
}

void InvestmentsPage::showSumInfo2()
{
    // Invested amounts are totalled in red and returns in green, each into the totals row of its
    // own column.
    RecordFlows::writeTotal(ng1, kInvestedColumn, Qt::red);
}

void InvestmentsPage::showSumInfo3()
{
    RecordFlows::writeTotal(ng1, kReturnColumn, Qt::green);
}

void InvestmentsPage::SpeedButton12Click()
{
    // Opens TForm10 in add mode; the list is refilled after the save.
    RecordFlows::add<TForm10>(this, [this] { listcount2(); });
}

void InvestmentsPage::ng1DblClick()
{
    // Edits the investment whose key is in the current row's hidden column, then refills the list.
    RecordFlows::editChosen<TForm10>(this, ng1, kIdColumn, [this] { listcount2(); });
}

void InvestmentsPage::SpeedButton14Click()
{
    // The edit button and a double-click share one path.
    ng1DblClick();
}

void InvestmentsPage::SpeedButton13Click()
{
    // Removes the record keyed by the current row's hidden column, then refills the list.
    RecordFlows::deleteChosen(
        ng1, kIdColumn, [](qint64 id) { Investments::remove(*dm, id); }, [this] { listcount2(); });
}

void InvestmentsPage::SpeedButton15Click()
{
    // The two amount columns are handed to the export by index.
    RecordFlows::exportGrid(this, ng1, {kInvestedColumn, kReturnColumn});
}

void InvestmentsPage::SpeedButton16Click()
{
    Calculator::start();
}
