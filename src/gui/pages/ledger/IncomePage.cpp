// The income page.
#include "gui/pages/ledger/IncomePage.h"

#include "core/ledger/Imports.h"
#include "core/ledger/Ledger.h"
#include "core/ledger/Statement.h"
#include "core/ledger/Targets.h"
#include "core/store/FileMark.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Calculator.h"
#include "core/util/Clock.h"
#include "core/util/Dates.h"
#include "core/modules/Module.h"
#include "core/util/Money.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/ImportDialog.h"
#include "gui/pages/ledger/TargetBar.h"
#include "gui/pages/ledger/Unit7.h"
#include "gui/pages/ledger/Unit8.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/RecordFlows.h"
#include "gui/widgets/StrGrid.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <future>

namespace {
// The ledger grid's columns.
constexpr int kAmountColumn = 3;
constexpr int kIdColumn = 5;

// The month the page opens on: from its first day to today. The same for the reading ahead and
// for the opening that reads itself, so that either shows the same rows.
Ledger::Listing monthSoFar(Tdm& data, const QDate& today)
{
    return Ledger::listingBetween(data, QDate(today.year(), today.month(), 1), today);
}
} // namespace

IncomePage::IncomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
    auto* row = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    queryBox = new QGroupBox(QStringLiteral("查询选项："), this);
    queryBox->setObjectName(QStringLiteral("queryBox"));
    queryBox->setFixedWidth(170);
    auto* form = new QVBoxLayout(queryBox);
    td1 = Controls::dateEdit(queryBox, "td1");
    td2 = Controls::dateEdit(queryBox, "td2");
    sb1 = Controls::button(queryBox, "sb1", QStringLiteral("开始查询"));
    // Each field named by its label, for a screen reader too: the two dates are told apart.
    auto* fromLabel = new QLabel(QStringLiteral("起始日期："), queryBox);
    fromLabel->setBuddy(td1);
    auto* toLabel = new QLabel(QStringLiteral("结束日期："), queryBox);
    toLabel->setBuddy(td2);
    form->addWidget(fromLabel);
    form->addWidget(td1);
    form->addWidget(toLabel);
    form->addWidget(td2);
    form->addWidget(sb1);
    left->addWidget(queryBox);
    SpeedButton3 = Controls::button(this, "SpeedButton3", QStringLiteral("新增一笔"), 170, true);
    SpeedButton4 = Controls::button(this, "SpeedButton4", QStringLiteral("删除选定记录"), 170, true);
    SpeedButton6 = Controls::button(this, "SpeedButton6", QStringLiteral("编辑选定记录"), 170, true);
    SpeedButton7 = Controls::button(this, "SpeedButton7", QStringLiteral("结果导出EXCEL"), 170, true);
    SpeedButton8 = Controls::button(this, "SpeedButton8", QStringLiteral("计算器"), 170, true);
    importButton = Controls::button(this, "importButton", QStringLiteral("导入收入记录…"), 170, true);
    for (QToolButton* b : {SpeedButton3, SpeedButton4, SpeedButton6, SpeedButton7, SpeedButton8, importButton})
        left->addWidget(b);
    left->addStretch(1);
    row->addLayout(left);

    fpc = new QTabWidget(this);
    fpc->setObjectName(QStringLiteral("fpc"));
    TabSheet5 = new QWidget(fpc);
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    auto* listing = new QVBoxLayout(TabSheet5);
    fg1 = new StrGrid(TabSheet5, "fg1",
                      {QStringLiteral("序号"), QStringLiteral("入账日期"), QStringLiteral("收入来源"),
                       QStringLiteral("收入金额"), QStringLiteral("备注"), QStringLiteral("ID")},
                      {64, 143, 202, 64, 161, 64});
    fg1->setDateColumn(1);
    fg1->setAmountColumn(kAmountColumn);
    fg1->setNumberColumn(kIdColumn);
    listing->addWidget(fg1, 1);
    auto* bar = new QHBoxLayout;
    auto* barLabel = new QLabel(QStringLiteral("本月目标完成度："), TabSheet5);
    barLabel->setObjectName(QStringLiteral("targetLabel"));
    barLabel->setStyleSheet(QStringLiteral("color: green;"));
    pp1 = new TargetBar(TabSheet5);
    pp1->setObjectName(QStringLiteral("pp1"));
    SpeedButton5 = Controls::button(TabSheet5, "SpeedButton5", QStringLiteral("设定本月目标"));
    bar->addWidget(barLabel);
    bar->addWidget(pp1, 1);
    bar->addWidget(SpeedButton5);
    listing->addLayout(bar);
    fpc->addTab(TabSheet5, QStringLiteral("日积月累"));

    TabSheet6 = new QWidget(fpc);
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    new QVBoxLayout(TabSheet6);
    fpc->addTab(TabSheet6, QStringLiteral("图表分析"));
    row->addWidget(fpc, 1);
    // The chart brings Qt Charts and its OpenGL libraries with it: it is made the first time its tab
    // comes up, not with the page.
    connect(fpc, &QTabWidget::currentChanged, this, [this](int index) {
        if (fpc->widget(index) == TabSheet6)
            makeChart();
    });

    ErrorReport::connect(sb1, &QToolButton::clicked, this, &IncomePage::sb1Click);
    ErrorReport::connect(SpeedButton3, &QToolButton::clicked, this, &IncomePage::SpeedButton3Click);
    ErrorReport::connect(SpeedButton4, &QToolButton::clicked, this, &IncomePage::SpeedButton4Click);
    ErrorReport::connect(SpeedButton5, &QToolButton::clicked, this, &IncomePage::SpeedButton5Click);
    ErrorReport::connect(SpeedButton6, &QToolButton::clicked, this, &IncomePage::SpeedButton6Click);
    ErrorReport::connect(fg1, &StrGrid::cellDoubleClicked, this, &IncomePage::fg1DblClick);
    ErrorReport::connect(SpeedButton7, &QToolButton::clicked, this, &IncomePage::SpeedButton7Click);
    ErrorReport::connect(SpeedButton8, &QToolButton::clicked, this, &IncomePage::SpeedButton8Click);
    ErrorReport::connect(importButton, &QToolButton::clicked, this, &IncomePage::importStatement);
}

void IncomePage::makeChart()
{
    if (m_chartMade)
        return;
    m_chartMade = true;
    QString why;
    const auto create =
        reinterpret_cast<CreateChartPane>(Module::entry(QStringLiteral("quillet_chart"), QUILLET_CHART_ENTRY, &why));
    Chart1 = create ? create(TabSheet6) : nullptr;
    if (Chart1) {
        TabSheet6->layout()->addWidget(Chart1->widget());
        if (m_bars)
            Chart1->setBars(*m_bars);
        return;
    }
    auto* missing = new QLabel(
        QStringLiteral("无法显示图表：程序的图表模块无法载入（%1），请重新安装本程序。").arg(why), TabSheet6);
    missing->setObjectName(QStringLiteral("chartMissing"));
    missing->setWordWrap(true);
    missing->setAlignment(Qt::AlignCenter);
    TabSheet6->layout()->addWidget(missing);
}

void IncomePage::reset()
{
    resetQueryDates();
    fpc->setCurrentIndex(0);
    listWithChart();
}

void IncomePage::readAhead()
{
    // Without the program's data module the reading's own would take its place for the window's
    // thread while it lasts: nothing is read ahead then.
    if (m_ahead.valid() || !dm)
        return;
    // The mark comes before the reading: a write after it, even one during the reading, makes the
    // mark differ at the opening. No mark, no database yet (the set-up has not run): nothing to
    // read, and no file is made here.
    const FileMark mark = FileMark::of(Tdm::dbPath());
    if (!mark.known)
        return;
    m_ahead = std::async(std::launch::async, [mark, today = Clock::today()] {
        Ahead ahead;
        ahead.today = today;
        ahead.mark = mark;
        Tdm own;
        ahead.listing = monthSoFar(own, today);
        ahead.target = Targets::getmb(own, today);
        ahead.bars = Ledger::lastTwelveMonths(own, today);
        return ahead;
    });
}

bool IncomePage::hasReadAhead() const
{
    return m_ahead.valid() && m_ahead.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void IncomePage::listWithChart()
{
    if (m_ahead.valid()) {
        std::optional<Ahead> ahead;
        try {
            ahead = m_ahead.get();
        } catch (...) {
            // Read again below, where a failure is reported.
        }
        if (ahead && ahead->today == Clock::today() && ahead->mark == FileMark::of(Tdm::dbPath())) {
            showMonth(std::move(ahead->listing), ahead->target);
            showBars(std::move(ahead->bars));
            return;
        }
    }
    // The twelve sums are read beside the listing, on a thread with a data module of its own; an
    // error of either is reported as the page's own.
    std::future<QList<MonthBar>> sums = std::async(std::launch::async, [today = Clock::today()] {
        Tdm own;
        return Ledger::lastTwelveMonths(own, today);
    });
    listcount();
    showBars(sums.get());
}

void IncomePage::mysetpic()
{
    showBars(Ledger::lastTwelveMonths(*dm, Clock::today()));
}

void IncomePage::showBars(QList<MonthBar>&& bars)
{
    m_bars = std::move(bars);
    if (Chart1)
        Chart1->setBars(*m_bars);
}

void IncomePage::resetQueryDates()
{
    const QDate today = Clock::today();
    td1->setDate(QDate(today.year(), today.month(), 1));
    td2->setDate(today.addDays(1));
}

void IncomePage::mycountini()
{
    fg1->clearData();
    fg1->setRowCountAll(2);
}

void IncomePage::listcount()
{
    showMonth(monthSoFar(*dm, Clock::today()), getmb());
}

void IncomePage::showMonth(Ledger::Listing&& listing, double target)
{
    showListing(std::move(listing));
    fg1->setColHidden(kIdColumn, true);
    pp1->setState(Targets::bar(showSumInfo(), target));
}

void IncomePage::sb1Click()
{
    const QDate from = td1->date();
    const QDate to = td2->date();
    if (from.daysTo(to) <= Ledger::kLongPeriodDays) {
        showListing(Ledger::listingBetween(*dm, from, to));
    } else if (std::optional<Ledger::Listing> read = readLongPeriod(from, to)) {
        showListing(std::move(*read));
    } else {
        return; // cancelled: the grid keeps what it showed
    }
    showSumInfo();
    MsgBox::notice(this, QStringLiteral("查询完毕"));
}

std::optional<Ledger::Listing> IncomePage::readLongPeriod(const QDate& from, const QDate& to)
{
    Ledger::Listing listing;
    const LongTask::Outcome ran = LongTask::runStoppable(
        this, QStringLiteral("正在查询%1至%2的收入，请稍候…").arg(Dates::toText(from), Dates::toText(to)),
        [&](const LongTask::Work& work) {
            try {
                Tdm own; // a worker thread reads through a data module of its own
                listing = Ledger::listingBetween(own, from, to, &work.cancel());
                return true;
            } catch (const Ledger::Cancelled&) {
                return false;
            }
        });
    if (ran == LongTask::Outcome::Stopped)
        return std::nullopt;
    return listing;
}

void IncomePage::showListing(Ledger::Listing&& listing)
{
    // The grid takes the listing's columns as they are: a long listing is never held twice.
    fg1->setRowCountAll(int(listing.size()) + 2);
    fg1->beginFill();
    GridModel* grid = fg1->grid();
    grid->adoptValues(1, std::move(listing.days));
    grid->adoptTexts(2, listing.texts, std::move(listing.sources));
    grid->adoptValues(kAmountColumn, std::move(listing.amounts));
    grid->adoptTexts(4, std::move(listing.texts), std::move(listing.notes));
    grid->adoptValues(kIdColumn, std::move(listing.ids));
    fg1->numberRows(QStringLiteral("汇总"));
    fg1->endFill();
}

double IncomePage::showSumInfo()
{
    return RecordFlows::writeTotal(fg1, kAmountColumn, Qt::red);
}

double IncomePage::getmb()
{
    return Targets::getmb(*dm, Clock::today());
}

void IncomePage::SpeedButton3Click()
{
    RecordFlows::add<TForm7>(this, [this] { listcount(); });
}

void IncomePage::fg1DblClick()
{
    RecordFlows::editChosen<TForm7>(this, fg1, kIdColumn, [this] { listcount(); });
}

void IncomePage::SpeedButton6Click()
{
    fg1DblClick();
}

void IncomePage::SpeedButton4Click()
{
    RecordFlows::deleteChosen(
        fg1, kIdColumn, [](qint64 id) { Ledger::remove(*dm, id); }, [this] { listcount(); });
}

void IncomePage::SpeedButton5Click()
{
    {
        TForm8 dialog(this);
        dialog.setini();
        Modal::exec(&dialog);
    }
    resetQueryDates();
    listcount();
}

void IncomePage::SpeedButton7Click()
{
    RecordFlows::exportGrid(this, fg1, {kAmountColumn});
}

void IncomePage::SpeedButton8Click()
{
    Calculator::start();
}

void IncomePage::importStatement()
{
    const QString path = FileChooser::openFile(this, QStringLiteral("请选择要导入的收入明细文件:"),
                                               QStringLiteral("收入明细 (*.csv *.txt *.xlsx *.xls);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    Statement::Table table;
    bool cancelled = false;
    try {
        // The file is opened and read off the window's thread: only a regular file, of a bounded size.
        cancelled = LongTask::runStoppable(this, QStringLiteral("正在读取收入明细……"), [&](const LongTask::Work& work) {
                        try {
                            table = Statement::readFile(path, &work.cancel());
                            return true;
                        } catch (const Ledger::Cancelled&) {
                            return false;
                        }
                    }) == LongTask::Outcome::Stopped;
    } catch (const StoreError& e) {
        MsgBox::warning(this, QStringLiteral("无法导入“%1”：%2").arg(QDir::toNativeSeparators(path), e.message()));
        return;
    }
    if (cancelled)
        return;
    ImportDialog dialog(std::move(table), path, this);
    if (Modal::exec(&dialog) != QDialog::Accepted)
        return;
    listWithChart();
    // The page shows this month; the message says where the rows went.
    const QPair<QDate, QDate> days = dialog.writtenDays();
    MsgBox::notice(this, QStringLiteral("已导入 %1 条收入记录（入账日期 %2 至 %3，可用“查询”查看）。"
                                        "如果导入有误，可以用菜单“系统设置 → 撤销上次导入”撤销。")
                             .arg(dialog.written())
                             .arg(Dates::toText(days.first), Dates::toText(days.second)));
}

void IncomePage::undoImport()
{
    const int count = Imports::lastCount(*dm);
    if (count == 0) {
        MsgBox::notice(this, QStringLiteral("没有可以撤销的导入"));
        return;
    }
    const auto answer = MsgBox::show({this, QStringLiteral("撤销上次导入"),
                                      QStringLiteral("将删除上次导入的 %1 条收入记录，确定要撤销吗？").arg(count),
                                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    // One statement that cannot stop midway: it runs to its end behind the progress window.
    int removed = 0;
    LongTask::runToEnd(this, QStringLiteral("正在撤销上次导入……"), [&](const LongTask::Work&) {
        Tdm own; // a worker thread writes through a data module of its own
        removed = Imports::undoLast(own);
    });
    listWithChart();
    MsgBox::notice(this, QStringLiteral("已撤销上次导入，删除了 %1 条收入记录").arg(removed));
}
