// The main window: toolbar, menus, status bar and the page stack.
#include "ui/main/Unit1.h"

#include "accounts/Accounts.h"
#include "accounts/Categories.h"
#include "accounts/Unit2.h"
#include "accounts/mysetlb.h"
#include "investments/Investments.h"
#include "investments/Unit10.h"
#include "ledger/Ledger.h"
#include "ledger/TargetBar.h"
#include "ledger/Targets.h"
#include "ledger/Unit7.h"
#include "ledger/Unit8.h"
#include "ledger/Unit9.h"
#include "store/Inimdb.h"
#include "store/mydm.h"
#include "ui/common/ErrorReport.h"
#include "ui/common/FileChooser.h"
#include "ui/common/Modal.h"
#include "ui/common/MsgBox.h"
#include "ui/common/StrGrid.h"
#include "ui/common/WebPane.h"
#include "ui/common/Widgets.h"
#include "ui/dialogs/inimdb.h"
#include "util/Calculator.h"
#include "util/Clock.h"
#include "util/Dates.h"
#include "util/Money.h"
#include "util/RegionalSettings.h"
#include "util/XlsWriter.h"
#include "util/mylib.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// Builds a grid whose row 0 holds the headers. Column c gets widths[c], or 64 when widths has no
// entry for c. With seven headers and seven widths, every column takes its listed width.
StrGrid* grid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
{
    auto* g = new StrGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setColCount(int(headers.size()));
    // Two rows means the header row plus one blank row. The fill methods reset the grid to this
    // same shape before writing data.
    g->setRowCountAll(2);
    for (int c = 0; c < headers.size(); ++c) {
        g->setCell(c, 0, headers[c]);
        g->setColWidth(c, widths.value(c, 64));
    }
    return g;
}

} // namespace

// A null regional falls back to SystemRegionalSettings, so m_regional is never null.
// GetsysDateFormat and myinidate dereference it without a check.
TForm1::TForm1(std::unique_ptr<RegionalSettings> regional, QWidget* parent)
    : QMainWindow(parent)
    , m_regional(regional ? std::move(regional) : std::make_unique<SystemRegionalSettings>())
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("QuilletV1.0"));
    // The family list gives fallbacks tried in order. The size is set in pixels, so the text has
    // the same pixel height on every screen.
    QFont font(QStringLiteral("SimSun"));
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(12);
    setFont(font);

    // Every widget must exist before FormCreate runs, because it uses pc1, mts1, Image1, mymsg1,
    // adweb and stb1 from several of these builders.
    buildToolbar();
    buildMenus();
    buildStatusBar();
    buildPages();
    // The menu bar's height hint is added so the area below the menu stays 518 pixels tall. With a
    // 22-pixel menu bar, the window is 540 tall.
    resize(865, 518 + menuBar()->sizeHint().height());

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildToolbar()
{
    tb1 = new QToolBar(this);
    tb1->setObjectName(QStringLiteral("tb1"));
    tb1->setMovable(false);
    tb1->setFloatable(false);
    tb1->setIconSize(QSize(24, 24));
    tb1->setFixedHeight(43);
    // Blocking the toolbar's context menu keeps the right-click event from reaching the main
    // window, whose own context menu would offer to hide toolbars.
    tb1->setContextMenuPolicy(Qt::PreventContextMenu);
    tb1->layout()->setContentsMargins(0, 0, 0, 0);
    tb1->layout()->setSpacing(0);
    addToolBar(Qt::TopToolBarArea, tb1);

    struct Item
    {
        // Each entry holds the address of a member pointer, so the loop can store every new button
        // in its field.
        QToolButton** field;
        const char* name;
        const char* caption;
        const char* icon;
    };
    // The order of this table is the left-to-right order of the buttons on the toolbar.
    const Item items[] = {
        {&tb9, "tb9", "网赚项目列表", "projects"},
        {&ToolButton7, "ToolButton7", "网赚知识", "knowhow"},
        {&ToolButton11, "ToolButton11", "账号管理", "accounts"},
        {&ToolButton4, "ToolButton4", "赚钱记录", "income"},
        {&ToolButton1, "ToolButton1", "待收投资", "investments"},
        {&ToolButton5, "ToolButton5", "互动QQ群", "group"},
        {&ToolButton3, "ToolButton3", "爱心赞助", "donate"},
        {&ToolButton6, "ToolButton6", "返回主页", "home"},
        {&ToolButton12, "ToolButton12", "升级软件", "upgrade"},
    };
    for (const Item& item : items) {
        auto* b = new QToolButton(tb1);
        b->setObjectName(QLatin1String(item.name));
        b->setText(QString::fromUtf8(item.caption));
        // The icon is loaded from the resource path ":/icons/<icon>.svg", built from the entry's
        // icon name.
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(item.icon))));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The 43-pixel height matches the toolbar's fixed height. Together with the zero margins,
        // each button fills the bar from top to bottom.
        b->setFixedSize(79, 43);
        b->setAutoRaise(true);
        b->setToolTipDuration(1000);
        tb1->addWidget(b);
        *item.field = b;
    }
    // Only tb9 gets a status tip in this method. Its status tip reaches event() as a StatusTip
    // event and is written into the hint panel.
    tb9->setToolTip(QStringLiteral("提示测试"));
    tb9->setStatusTip(QStringLiteral("提示测试"));

    tb1->addSeparator();
    // The ad pane follows the separator and is 41 pixels tall, so it fits inside the 43-pixel bar.
    ad = WebPane::create(tb1);
    ad->setObjectName(QStringLiteral("ad"));
    ad->setFixedSize(140, 41);
    tb1->addWidget(ad);

    // Only these four toolbar buttons are connected in this method, and ToolButton6 reuses
    // mywelcome as its handler.
    ErrorReport::connect(ToolButton11, &QToolButton::clicked, this, &TForm1::ToolButton11Click);
    ErrorReport::connect(ToolButton4, &QToolButton::clicked, this, &TForm1::ToolButton4Click);
    ErrorReport::connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    ErrorReport::connect(ToolButton6, &QToolButton::clicked, this, &TForm1::mywelcome);
}

void TForm1::buildMenus()
{
    // Of the menu actions created here, only N2 is connected in this method.
    N8 = menuBar()->addMenu(QStringLiteral("系统设置"));
    N8->setObjectName(QStringLiteral("N8"));
    N9 = N8->addAction(QStringLiteral("更改背景图片"));
    N9->setObjectName(QStringLiteral("N9"));
    N2 = N8->addAction(QStringLiteral("收入来源类别维护"));
    N2->setObjectName(QStringLiteral("N2"));

    N1 = menuBar()->addMenu(QStringLiteral("用户中心"));
    N1->setObjectName(QStringLiteral("N1"));
    N5 = N1->addAction(QStringLiteral("访问开发商网站"));
    N5->setObjectName(QStringLiteral("N5"));
    N6 = N1->addAction(QStringLiteral("使用帮助"));
    N6->setObjectName(QStringLiteral("N6"));
    N7 = N1->addAction(QStringLiteral("关于软件"));
    N7->setObjectName(QStringLiteral("N7"));

    ErrorReport::connect(N2, &QAction::triggered, this, &TForm1::N2Click);
}

void TForm1::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stb1"));
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(true);
    // Creates five panels. Panel 1 starts empty and receives the hints through MyHint, and panel 3
    // shows "1".
    const QStringList texts = {
        QStringLiteral("Hint:"), QString(), QStringLiteral("Status:"), QStringLiteral("1"),
        QStringLiteral("开发者：Quillet 开发组  QQ：%1").arg(QLatin1String(QUILLET_DEVELOPER_QQ))};
    // Each width belongs to the text at the same index, so the two arrays must keep the same
    // length.
    const int widths[] = {50, 200, 70, 150, 50};
    for (int i = 0; i < texts.size(); ++i) {
        auto* panel = new QLabel(texts[i], bar);
        panel->setObjectName(QStringLiteral("stb1_%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // With five texts, panels 0 to 3 get fixed widths of 50, 200, 70 and 150 pixels.
        if (i + 1 < texts.size()) {
            panel->setFixedWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            // The last panel takes the rest of the bar.
            panel->setMinimumWidth(widths[i]);
            bar->addWidget(panel, 1);
        }
        // The list keeps the panels in creation order, so stb1[1] is the hint panel that MyHint
        // writes to.
        stb1 << panel;
    }
}

void TForm1::buildPages()
{
    // The order of addWidget calls fixes the page indices used throughout: 0 start, 1 web pane, 2
    // accounts, 3 TabSheet1, 4 income, 5 investments.
    pc1 = new QStackedWidget(this);
    pc1->setObjectName(QStringLiteral("pc1"));
    setCentralWidget(pc1);

    mts1 = buildStartPage();
    pc1->addWidget(mts1);

    TabSheet2 = new QWidget(pc1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* webLayout = new QVBoxLayout(TabSheet2);
    webLayout->setContentsMargins(0, 0, 0, 0);
    adweb = WebPane::create(TabSheet2);
    adweb->setObjectName(QStringLiteral("adweb"));
    webLayout->addWidget(adweb);
    pc1->addWidget(TabSheet2);

    TabSheet3 = buildAccountsPage();
    pc1->addWidget(TabSheet3);

    // TabSheet1 holds no widgets, but it keeps index 3 filled so the income and investments pages
    // stay at 4 and 5.
    TabSheet1 = new QWidget(pc1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    pc1->addWidget(TabSheet1);

    TabSheet4 = buildIncomePage();
    pc1->addWidget(TabSheet4);

    TabSheet7 = buildInvestmentsPage();
    pc1->addWidget(TabSheet7);
}

QWidget* TForm1::buildStartPage()
{
    auto* page = new QWidget(pc1);
    page->setObjectName(QStringLiteral("mts1"));

    // Image1 is not in a layout; placeNews sets its geometry. Scaled contents stretch the 865x456
    // rendering to whatever size the label gets.
    Image1 = new QLabel(page);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(QIcon(QStringLiteral(":/pictures/start.svg")).pixmap(QSize(865, 456)));

    // The news box has no parent layout either. Its 281x161 size is what placeNews uses to put it
    // in the corner.
    mymsg1 = new QGroupBox(QStringLiteral("最新消息:"), page);
    mymsg1->setObjectName(QStringLiteral("mymsg1"));
    mymsg1->resize(281, 161);
    auto* newsLayout = new QVBoxLayout(mymsg1);
    Memo8 = new QPlainTextEdit(mymsg1);
    Memo8->setObjectName(QStringLiteral("Memo8"));
    Memo8->setReadOnly(true);
    newsLayout->addWidget(Memo8);

    pm1 = new QMenu(page);
    pm1->setObjectName(QStringLiteral("pm1"));
    // pm1 gets four actions titled a to d; none of them is connected here.
    for (const char* item : {"a", "b", "c", "d"})
        pm1->addAction(QLatin1String(item));

    SpeedButton1 = new QToolButton(page);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(8, 8, 23, 22);
    SpeedButton2 = new QToolButton(page);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(36, 8, 23, 22);
    // mapToGlobal(0, height) is the button's bottom-left corner on the screen, so the menu opens
    // directly below SpeedButton1.
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { pm1->popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height()))); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        // The menu is lifted by its own height hint so its bottom edge meets the button's top. A
        // button at screen y 100 and a 90-pixel menu put the menu at y 10.
        const QPoint corner = SpeedButton2->mapToGlobal(QPoint(0, 0));
        pm1->popup(corner - QPoint(0, pm1->sizeHint().height()));
    });
    return page;
}

QWidget* TForm1::buildAccountsPage()
{
    auto* page = new QWidget(pc1);
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* row = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    lb1 = new QListWidget(page);
    lb1->setObjectName(QStringLiteral("lb1"));
    lb1->setFixedWidth(160);
    sb17 = Widgets::button(page, "sb17", QStringLiteral("类别维护"), 160, true);
    // Stretch 1 lets the category list take all the height left over after sb17.
    left->addWidget(lb1, 1);
    left->addWidget(sb17);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    // Column 0 holds the serial number; listitem writes columns 1 to 6 with name, address, user
    // name, password, category and note.
    dg1 =
        grid(page, "dg1",
             {QStringLiteral("序号"), QStringLiteral("网站名称"), QStringLiteral("网址"), QStringLiteral("注册用户名"),
              QStringLiteral("密码"), QStringLiteral("所属类别"), QStringLiteral("备注")},
             {64, 87, 160, 102, 90, 64, 64});
    right->addWidget(dg1, 1);
    accountOps = new QTabWidget(page);
    accountOps->setObjectName(QStringLiteral("accountOps"));
    auto* ops = new QWidget(accountOps);
    auto* opsRow = new QHBoxLayout(ops);
    SpeedButton9 = Widgets::button(ops, "SpeedButton9", QStringLiteral("新增账号"), 120, true);
    SpeedButton10 = Widgets::button(ops, "SpeedButton10", QStringLiteral("删除选中行数据"), 120, true);
    SpeedButton11 = Widgets::button(ops, "SpeedButton11", QStringLiteral("修改选中行数据"), 120, true);
    opsRow->addWidget(SpeedButton9);
    opsRow->addWidget(SpeedButton10);
    opsRow->addWidget(SpeedButton11);
    opsRow->addStretch(1);
    accountOps->addTab(ops, QStringLiteral("基本操作"));
    accountOps->setFixedHeight(72);
    right->addWidget(accountOps);
    row->addLayout(right, 1);

    // Each selection change re-lists the accounts. readlb blocks this signal while it refills the
    // list.
    ErrorReport::connect(lb1, &QListWidget::itemSelectionChanged, this, &TForm1::lb1Click);
    ErrorReport::connect(sb17, &QToolButton::clicked, this, &TForm1::sb17Click);
    ErrorReport::connect(SpeedButton9, &QToolButton::clicked, this, &TForm1::SpeedButton9Click);
    ErrorReport::connect(SpeedButton10, &QToolButton::clicked, this, &TForm1::SpeedButton10Click);
    ErrorReport::connect(SpeedButton11, &QToolButton::clicked, this, &TForm1::SpeedButton11Click);
    // Double-clicking any cell runs the same edit as SpeedButton11, on the grid's current row.
    ErrorReport::connect(dg1, &QTableWidget::cellDoubleClicked, this, &TForm1::SpeedButton11Click);
    return page;
}

QWidget* TForm1::buildIncomePage()
{
    auto* page = new QWidget(pc1);
    page->setObjectName(QStringLiteral("TabSheet4"));
    auto* row = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    queryBox = new QGroupBox(QStringLiteral("查询选项："), page);
    queryBox->setObjectName(QStringLiteral("queryBox"));
    // The width of 170 matches the fixed width of the buttons placed under the query box.
    queryBox->setFixedWidth(170);
    auto* form = new QVBoxLayout(queryBox);
    td1 = Widgets::dateEdit(queryBox, "td1");
    td2 = Widgets::dateEdit(queryBox, "td2");
    sb1 = Widgets::button(queryBox, "sb1", QStringLiteral("开始查询"));
    form->addWidget(new QLabel(QStringLiteral("起始日期："), queryBox));
    form->addWidget(td1);
    form->addWidget(new QLabel(QStringLiteral("结束日期："), queryBox));
    form->addWidget(td2);
    form->addWidget(sb1);
    left->addWidget(queryBox);
    SpeedButton3 = Widgets::button(page, "SpeedButton3", QStringLiteral("新增一笔"), 170, true);
    SpeedButton4 = Widgets::button(page, "SpeedButton4", QStringLiteral("删除选定记录"), 170, true);
    SpeedButton6 = Widgets::button(page, "SpeedButton6", QStringLiteral("编辑选定记录"), 170, true);
    SpeedButton7 = Widgets::button(page, "SpeedButton7", QStringLiteral("结果导出EXCEL"), 170, true);
    SpeedButton8 = Widgets::button(page, "SpeedButton8", QStringLiteral("计算器"), 170, true);
    for (QToolButton* b : {SpeedButton3, SpeedButton4, SpeedButton6, SpeedButton7, SpeedButton8})
        left->addWidget(b);
    left->addStretch(1);
    row->addLayout(left);

    // Tab 0 holds the ledger listing and tab 1 holds the chart. ToolButton4Click always returns to
    // tab 0.
    fpc = new QTabWidget(page);
    fpc->setObjectName(QStringLiteral("fpc"));
    TabSheet5 = new QWidget(fpc);
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    auto* listing = new QVBoxLayout(TabSheet5);
    // Column 3 holds the amount, which showSumInfo totals and exportGrid writes as a number.
    // Column 5 holds the record ID, which listcount hides and edit and delete read back.
    fg1 = grid(TabSheet5, "fg1",
               {QStringLiteral("序号"), QStringLiteral("入账日期"), QStringLiteral("收入来源"),
                QStringLiteral("收入金额"), QStringLiteral("备注"), QStringLiteral("ID")},
               {64, 143, 202, 64, 161, 64});
    listing->addWidget(fg1, 1);
    auto* bar = new QHBoxLayout;
    auto* barLabel = new QLabel(QStringLiteral("本月目标完成度："), TabSheet5);
    barLabel->setObjectName(QStringLiteral("targetLabel"));
    barLabel->setStyleSheet(QStringLiteral("color: green;"));
    pp1 = new TargetBar(TabSheet5);
    pp1->setObjectName(QStringLiteral("pp1"));
    SpeedButton5 = Widgets::button(TabSheet5, "SpeedButton5", QStringLiteral("设定本月目标"));
    bar->addWidget(barLabel);
    bar->addWidget(pp1, 1);
    bar->addWidget(SpeedButton5);
    listing->addLayout(bar);
    fpc->addTab(TabSheet5, QStringLiteral("日积月累"));

    TabSheet6 = new QWidget(fpc);
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    auto* chartLayout = new QVBoxLayout(TabSheet6);
    Chart1 = new QChartView(TabSheet6);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    // The series and both axes are created once here. mysetpic only clears and refills them, so
    // the attachments made below persist.
    Series1 = new QBarSeries(Chart1->chart());
    Series1->setObjectName(QStringLiteral("Series1"));
    Chart1->chart()->addSeries(Series1);
    m_chartMonths = new QBarCategoryAxis(Chart1->chart());
    m_chartValues = new QValueAxis(Chart1->chart());
    // The format "%.0f" shows the value axis labels as whole numbers.
    m_chartValues->setLabelFormat(QStringLiteral("%.0f"));
    QFont axisFont = m_chartMonths->labelsFont();
    axisFont.setPixelSize(10);
    m_chartMonths->setLabelsFont(axisFont);
    // Tilting the labels by 45 degrees and turning off truncation lets all twelve month labels
    // show in full under narrow bars.
    m_chartMonths->setLabelsAngle(-45);
    m_chartMonths->setTruncateLabels(false);
    Chart1->chart()->addAxis(m_chartMonths, Qt::AlignBottom);
    Chart1->chart()->addAxis(m_chartValues, Qt::AlignLeft);
    // A series can be attached only to axes that are already added to its chart, so these calls
    // must follow addAxis.
    Series1->attachAxis(m_chartMonths);
    Series1->attachAxis(m_chartValues);
    chartLayout->addWidget(Chart1);
    fpc->addTab(TabSheet6, QStringLiteral("图表分析"));
    row->addWidget(fpc, 1);

    ErrorReport::connect(sb1, &QToolButton::clicked, this, &TForm1::sb1Click);
    ErrorReport::connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    ErrorReport::connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    ErrorReport::connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    ErrorReport::connect(SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
    ErrorReport::connect(fg1, &QTableWidget::cellDoubleClicked, this, &TForm1::fg1DblClick);
    ErrorReport::connect(SpeedButton7, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
    ErrorReport::connect(SpeedButton8, &QToolButton::clicked, this, &TForm1::SpeedButton8Click);
    return page;
}

QWidget* TForm1::buildInvestmentsPage()
{
    auto* page = new QWidget(pc1);
    page->setObjectName(QStringLiteral("TabSheet7"));
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    SpeedButton12 = Widgets::button(page, "SpeedButton12", QStringLiteral("新增一笔"), 120, true);
    SpeedButton13 = Widgets::button(page, "SpeedButton13", QStringLiteral("删除选定记录"), 120, true);
    SpeedButton14 = Widgets::button(page, "SpeedButton14", QStringLiteral("编辑选定记录"), 120, true);
    SpeedButton15 = Widgets::button(page, "SpeedButton15", QStringLiteral("导出为EXCEL"), 120, true);
    SpeedButton16 = Widgets::button(page, "SpeedButton16", QStringLiteral("计算器"), 120, true);
    for (QToolButton* b : {SpeedButton12, SpeedButton13, SpeedButton14, SpeedButton15, SpeedButton16})
        left->addWidget(b);
    left->addStretch(1);
    row->addLayout(left);
    // Column 4 holds the invested amount, totalled in red, and column 5 the return due, totalled
    // in green. Column 7 holds the ID, which stays hidden and is used by edit and delete.
    ng1 = grid(page, "ng1",
               {QStringLiteral("序号"), QStringLiteral("投资日期"), QStringLiteral("项目名称"),
                QStringLiteral("到期日期"), QStringLiteral("投入金额"), QStringLiteral("到期收益"),
                QStringLiteral("备注"), QStringLiteral("ID号")},
               {64, 99, 118, 96, 71, 67, 147, 64});
    row->addWidget(ng1, 1);

    ErrorReport::connect(SpeedButton12, &QToolButton::clicked, this, &TForm1::SpeedButton12Click);
    ErrorReport::connect(SpeedButton13, &QToolButton::clicked, this, &TForm1::SpeedButton13Click);
    ErrorReport::connect(SpeedButton14, &QToolButton::clicked, this, &TForm1::SpeedButton14Click);
    ErrorReport::connect(ng1, &QTableWidget::cellDoubleClicked, this, &TForm1::ng1DblClick);
    ErrorReport::connect(SpeedButton15, &QToolButton::clicked, this, &TForm1::SpeedButton15Click);
    ErrorReport::connect(SpeedButton16, &QToolButton::clicked, this, &TForm1::SpeedButton16Click);
    return page;
}

void TForm1::FormCreate()
{
    // Resetting isfirst lets the first WindowActivate run FormActivate's database check.
    isfirst = 0;
    // Hints: the status tip of whatever the pointer rests on reaches MyHint through event().
    myini();
    pc1->setCurrentIndex(0);
    // The start-up layout uses a 35-pixel bottom margin; later resizes use 3.
    placeNews(35);
    mydv1 = 1.1;
    mywelcome();
    // myip becomes ten empty texts, and index 0 is then set to the loopback address.
    myip = QStringList(10, QString());
    myip[0] = QStringLiteral("127.0.0.1");
}

void TForm1::myini()
{
    pc1->setCurrentIndex(1);
    myinidate();
}

void TForm1::myinidate()
{
    // The program's own dates are always "yyyy-mm-dd" (Dates); only the user's settings are checked here.
    if (RegionalDates::apply(*m_regional)) {
        // When apply reports true, the event loop is run twice so pending events are handled
        // before start-up continues.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

QString TForm1::GetsysDateFormat() const
{
    // Returns the short date format of the settings passed to the constructor, or of the system
    // when none was passed.
    return m_regional->shortDateFormat();
}

void TForm1::FormActivate()
{
    // WindowActivate arrives every time the window gains focus. The flag lets only the first
    // activation schedule the check.
    if (isfirst != 0)
        return;
    isfirst = 1;
    // Run after the activation has been handled, so the set-up dialog opens over a settled window.
    QTimer::singleShot(0, this, [this] { ErrorReport::guard([this] { myinimdb(); }); });
}

void TForm1::myinimdb()
{
    // Returns without any dialog when Inimdb::needed is false for the program path. Otherwise the
    // set-up dialog runs modally and is destroyed when Modal::exec returns.
    if (!Inimdb::needed(Tmylib::getpath()))
        return;
    Tinimymb dialog(this);
    dialog.Memo1->setPlainText(Inimdb::promptText());
    Modal::exec(&dialog);
}

void TForm1::MyHint(const QString& hint)
{
    // Index 1 is the panel between "Hint:" and "Status:", so buildStatusBar must have run first.
    stb1[1]->setText(hint);
}

void TForm1::placeNews(int bottomMargin)
{
    // The page is fitted to pc1's contents, and the box is kept 3 pixels from the right edge. For
    // a 865x456 page, a 281x161 box and margin 35, the box lands at (581, 260).
    const QSize page = pc1->contentsRect().size();
    mts1->resize(page);
    Image1->setGeometry(0, 0, page.width(), page.height());
    mymsg1->move(page.width() - mymsg1->width() - 3, page.height() - mymsg1->height() - bottomMargin);
    // Raising keeps the news box painted above the picture label, which is its sibling and covers
    // the whole page.
    mymsg1->raise();
}

void TForm1::mywelcome()
{
    // The path is joined without a separator, so it is correct only when getpath() ends in one.
    adweb->load(QUrl::fromLocalFile(Tmylib::getpath() + QStringLiteral("wel.htm")));
    pc1->setCurrentIndex(1);
}

void TForm1::ToolButton11Click()
{
    // Only the category list is refreshed; dg1 keeps its last listing until a category is chosen.
    pc1->setCurrentIndex(2);
    readlb();
}

void TForm1::readlb()
{
    // The blocker stops itemSelectionChanged during clear, addItems and setCurrentRow, so lb1Click
    // never runs on a half-filled list. Signals resume when the method returns.
    const QSignalBlocker quiet(lb1);
    lb1->clear();
    lb1->addItems(Categories::titles(*dm));
    // Row -1 leaves no current item, so chosenCategory returns an empty text until the user picks
    // one.
    lb1->setCurrentRow(-1);
}

QString TForm1::chosenCategory() const
{
    const QListWidgetItem* item = lb1->currentItem();
    // A current item can exist without being selected. In that case the result is empty, just as
    // when there is no current item.
    return (item && item->isSelected()) ? item->text() : QString();
}

void TForm1::lb1Click()
{
    const QString sel = chosenCategory();
    // A title made only of spaces is ignored, like an empty one.
    if (!Tmylib::trim(sel).isEmpty())
        listitem(sel);
}

void TForm1::listitem(const QString& sel)
{
    const QString title = Tmylib::trim(sel);
    if (title.isEmpty())
        return;
    // The grid has no total row: three accounts give four rows, with data in rows 1 to 3. An empty
    // category leaves the header and one blank row.
    dg1->clearData();
    dg1->setRowCountAll(2);
    const QList<Account> accounts = Accounts::inCategory(*dm, title);
    if (!accounts.isEmpty())
        dg1->setRowCountAll(int(accounts.size()) + 1);
    for (int i = 0; i < accounts.size(); ++i) {
        const Account& a = accounts[i];
        const QStringList cells = {a.webname, a.weburl, a.regname, a.pass, a.lb, a.dem};
        for (int c = 0; c < cells.size(); ++c)
            dg1->setCell(c + 1, i + 1, cells[c]);
    }
    // The note column is widened to 350 pixels on every listing.
    dg1->setColWidth(6, 350);
    dg1->numberRows();
}

void TForm1::sb17Click()
{
    {
        // The inner block destroys the dialog before readlb re-reads the categories it may have
        // changed.
        Tsetlb dialog(this);
        dialog.myini();
        Modal::exec(&dialog);
    }
    readlb();
}

void TForm1::openEditor(int whatdo, const QString& webname)
{
    // whatdo 1 adds and 2 edits. In edit mode the dialog opens only when readini finds the
    // account, so a failed lookup shows nothing. setini and readlb run before readini.
    TForm2 editor(this);
    editor.whatdo = whatdo;
    editor.sb9->setText(whatdo == 1 ? QStringLiteral("确定增加") : QStringLiteral("确定修改"));
    editor.setini();
    editor.readlb();
    if (whatdo == 1 || editor.readini(webname))
        Modal::exec(&editor);
}

void TForm1::SpeedButton9Click()
{
    // With no categories, the category dialog opens instead and no account editor is shown.
    if (lb1->count() == 0) {
        MsgBox::notice(QStringLiteral("您尚未建立账号所属的类别，请先点击左侧的类别维护建立一些类别后再来增加吧!"));
        sb17Click();
        return;
    }
    // The category is read before the modal editor runs. Afterwards the same category is
    // re-listed; when none was chosen, the grid stays as it is.
    const QString sel = chosenCategory();
    openEditor(1, QString());
    listitem(sel);
}

void TForm1::SpeedButton10Click()
{
    // The account is found by the site name in column 1, trimmed, and that name is what
    // Accounts::remove receives.
    const QString name = Tmylib::trim(dg1->currentCell(1));
    if (name.isEmpty()) {
        MsgBox::notice(QStringLiteral("没有选定任何数据哦"));
        return;
    }
    if (!MsgBox::confirm(QStringLiteral("确定要删除选定行数据吗?")))
        return;
    Accounts::remove(*dm, name);
    listitem(chosenCategory());
    MsgBox::notice(QStringLiteral("删除完毕"));
}

void TForm1::SpeedButton11Click()
{
    // Only the check trims the name; the editor receives the cell text as it is.
    const QString name = dg1->currentCell(1);
    if (Tmylib::trim(name).isEmpty()) {
        MsgBox::notice(QStringLiteral("没有选定任何数据哦"));
        return;
    }
    openEditor(2, name);
    listitem(chosenCategory());
}

void TForm1::resetQueryDates()
{
    const QDate today = Clock::today();
    // td1 becomes the 1st of the current month and td2 tomorrow. On the 15th, td2 is the 16th; on
    // the last day of a month, addDays rolls td2 over into the next month.
    td1->setDate(QDate(today.year(), today.month(), 1));
    td2->setDate(today.addDays(1));
}

void TForm1::ToolButton4Click()
{
    resetQueryDates();
    // Shows the income page on its listing tab, lists this month's entries and rebuilds the chart.
    pc1->setCurrentIndex(4);
    fpc->setCurrentIndex(0);
    listcount();
    mysetpic();
}

void TForm1::mycountini()
{
    fg1->clearData();
    fg1->setRowCountAll(2);
}

void TForm1::showEntries(const QList<Entry>& entries)
{
    mycountini();
    fg1->setUpdatesEnabled(false);
    // Rows are the header, one row per entry, and a final total row. Three entries give five rows
    // with the total at row 4; no entries give the header plus a total at row 1. Updates stay off
    // while filling to avoid repainting per cell.
    fg1->setRowCountAll(int(entries.size()) + 2);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int r = i + 1;
        fg1->setCell(1, r, Dates::toText(e.fda));
        fg1->setCell(2, r, e.fin);
        fg1->setCell(3, r, Money::toText(e.fm));
        fg1->setCell(4, r, e.dem);
        // The record ID goes in column 5, where edit and delete read it back.
        fg1->setCell(5, r, QString::number(e.id));
    }
    fg1->numberRows(QStringLiteral("汇总"));
    fg1->setUpdatesEnabled(true);
}

void TForm1::listcount()
{
    const QDate today = Clock::today();
    // The period always runs from the 1st of the month to today, whatever td1 and td2 hold.
    showEntries(Ledger::between(*dm, QDate(today.year(), today.month(), 1), today));
    fg1->setColHidden(5, true);
    showSumInfo();
    // The bar reads back the total that showSumInfo just wrote in column 3 of the last row, so it
    // must run after showSumInfo. That total is compared with this month's target.
    pp1->setState(Targets::bar(Money::cellValue(fg1->cell(3, fg1->rowCountAll() - 1)), getmb()));
}

void TForm1::sb1Click()
{
    // The query uses td1 and td2 as the user set them, and the target bar is left as it is.
    showEntries(Ledger::between(*dm, td1->date(), td2->date()));
    showSumInfo();
    MsgBox::notice(QStringLiteral("查询完毕"));
}

void TForm1::showSumInfo()
{
    // Column 3 holds the amounts; its total is shown on red.
    writeTotal(fg1, 3, Qt::red);
}

double TForm1::getmb()
{
    return Targets::getmb(*dm, Clock::today());
}

template <typename Editor> void TForm1::openRecordEditor(const QString& id)
{
    Editor editor(this);
    // A null QString means adding. An empty but non-null text would open in edit mode, so callers
    // pass QString() to add.
    const bool adding = id.isNull();
    if (!adding)
        editor.pubid = id;
    editor.whatdo = adding ? 1 : 2;
    editor.sb1->setText(adding ? QStringLiteral("确定增加") : QStringLiteral("确定修改"));
    editor.setini();
    if (!adding)
        editor.readini(id);
    Modal::exec(&editor);
}

std::optional<QString> TForm1::chosenRecordForEdit(StrGrid* grid, int idColumn)
{
    // A blank ID marks a row without a record, such as the total row or the blank row.
    const QString id = grid->currentCell(idColumn);
    if (Tmylib::trim(id).isEmpty()) {
        MsgBox::notice(QStringLiteral("本行不可编辑修改"));
        return std::nullopt;
    }
    return id;
}

void TForm1::deleteChosenRecord(StrGrid* grid, int idColumn, const std::function<void(qint64)>& remove,
                                const std::function<void()>& refill)
{
    bool ok = false;
    // The ID must parse as a 64-bit integer. Empty or non-numeric cells, including those of the
    // total row, lead to the notice.
    const qint64 id = Tmylib::trim(grid->currentCell(idColumn)).toLongLong(&ok);
    if (!ok) {
        MsgBox::notice(QStringLiteral("选中行无数据可删除哦"));
        return;
    }
    if (!MsgBox::confirm(QStringLiteral("确定要删除选定行数据吗?")))
        return;
    remove(id);
    // The refill rebuilds the grid, so its totals are recomputed after the removal.
    refill();
    MsgBox::notice(QStringLiteral("删除完毕"));
}

void TForm1::SpeedButton3Click()
{
    openRecordEditor<TForm7>(QString());
    // The listing is refreshed whether or not the editor saved anything.
    listcount();
}

void TForm1::fg1DblClick()
{
    const std::optional<QString> id = chosenRecordForEdit(fg1, 5);
    if (!id)
        return;
    openRecordEditor<TForm7>(*id);
    // The refresh shows this month's entries, whatever period sb1 last queried.
    listcount();
}

void TForm1::SpeedButton6Click()
{
    fg1DblClick();
}

void TForm1::SpeedButton4Click()
{
    deleteChosenRecord(
        fg1, 5, [](qint64 id) { Ledger::remove(*dm, id); }, [this] { listcount(); });
}

void TForm1::SpeedButton5Click()
{
    {
        // The block closes the dialog before the dates are reset and the list refreshed, so the
        // target bar shows the newly stored target.
        TForm8 dialog(this);
        dialog.setini();
        Modal::exec(&dialog);
    }
    resetQueryDates();
    listcount();
}

void TForm1::N2Click()
{
    Tnewlb dialog(this);
    dialog.readlb();
    Modal::exec(&dialog);
}

void TForm1::mysetpic()
{
    QChart* chart = Chart1->chart();
    // Clearing the series removes and deletes the previous bar set, so each call starts from an
    // empty series.
    Series1->clear();
    auto* set = new QBarSet(QStringLiteral("你好吗"));
    set->setLabelColor(Qt::black);
    Series1->setLabelsVisible(true);
    Series1->setLabelsFormat(QStringLiteral("@value"));
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->legend()->setVisible(true);
    chart->setTitle(QStringLiteral("近期收益统计图"));
    QStringList labels;
    double top = 0;
    // Bars and labels are added in the order lastTwelveMonths returns them; top tracks the highest
    // value.
    for (const MonthBar& bar : Ledger::lastTwelveMonths(*dm, Clock::today())) {
        set->append(bar.value);
        labels << bar.label;
        top = std::max(top, bar.value);
    }
    Series1->append(set);
    // The categories are replaced on every call so they line up with the new bars.
    m_chartMonths->clear();
    m_chartMonths->append(labels);
    // A 15% margin leaves room for labels above the tallest bar: a top of 200 gives a range up to
    // 230. When all values are zero the range is 0 to 1.
    m_chartValues->setRange(0, top > 0 ? top * 1.15 : 1);
}

void TForm1::ToolButton1Click()
{
    initng();
}

void TForm1::initng()
{
    // Resets the grid, hides the ID column, narrows column 0 to 50 and shows page 5 before
    // filling.
    ng1->clearData();
    ng1->setRowCountAll(2);
    ng1->setColHidden(7, true);
    ng1->setColWidth(0, 50);
    pc1->setCurrentIndex(5);
    listcount2();
}

void TForm1::listcount2()
{
    ng1->clearData();
    const QList<Investment> all = Investments::all(*dm);
    // As with the ledger, the rows are the header, the data rows and a total row last. With no
    // investments, the grid is the header plus a total row.
    ng1->setRowCountAll(int(all.size()) + 2);
    for (int i = 0; i < all.size(); ++i) {
        const Investment& v = all[i];
        // These cells go into columns 1 to 7, so the ID lands in the hidden column 7.
        const QStringList cells = {Dates::toText(v.fda),  v.name, Dates::toText(v.fda2), Money::toText(v.fin),
                                   Money::toText(v.fout), v.dem,  QString::number(v.id)};
        for (int c = 0; c < cells.size(); ++c)
            ng1->setCell(c + 1, i + 1, cells[c]);
    }
    ng1->numberRows(QStringLiteral("汇总"));
    // Column 7 is hidden again after numbering, so the ID stays hidden whether listcount2 is
    // called from initng or after an edit.
    ng1->setColHidden(7, true);
    showSumInfo2();
    showSumInfo3();
}

void TForm1::writeTotal(StrGrid* grid, int col, const QColor& colour)
{
    double sum = 0;
    // The last row is the total row. Rows 1 to last-1 are summed, so with five rows, rows 1 to 3
    // are added and the total goes into row 4. With two rows the loop does not run and the total
    // is 0.
    const int last = grid->rowCountAll() - 1;
    for (int r = 1; r < last; ++r)
        sum += Money::cellValue(grid->cell(col, r));
    grid->setCell(col, last, Money::totalText(sum));
    grid->setCellColor(col, last, colour);
}

void TForm1::showSumInfo2()
{
    writeTotal(ng1, 4, Qt::red);
}

void TForm1::showSumInfo3()
{
    writeTotal(ng1, 5, Qt::green);
}

void TForm1::SpeedButton12Click()
{
    openRecordEditor<TForm10>(QString());
    listcount2();
}

void TForm1::ng1DblClick()
{
    const std::optional<QString> id = chosenRecordForEdit(ng1, 7);
    if (!id)
        return;
    openRecordEditor<TForm10>(*id);
    listcount2();
}

void TForm1::SpeedButton14Click()
{
    ng1DblClick();
}

void TForm1::SpeedButton13Click()
{
    deleteChosenRecord(
        ng1, 7, [](qint64 id) { Investments::remove(*dm, id); }, [this] { listcount2(); });
}

void TForm1::exportGrid(StrGrid* grid, const QList<int>& amountColumns)
{
    const QString path = FileChooser::saveFile(this, QStringLiteral("请输入要保存的文件名"), QStringLiteral("*.xls"),
                                               QStringLiteral("xls"));
    // An empty path means the user cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    QList<QList<XlsCell>> rows;
    QList<int> widths;
    // Hidden columns are left out of both the widths and the cells, so the ID columns are never
    // exported.
    for (int c = 0; c < grid->colCount(); ++c)
        if (!grid->colHidden(c))
            widths << grid->columnWidth(c);
    for (int r = 0; r < grid->rowCountAll(); ++r) {
        QList<XlsCell> row;
        for (int c = 0; c < grid->colCount(); ++c) {
            if (grid->colHidden(c))
                continue;
            // Row 0 stays text. Amount cells in every other row, including the total row, are
            // flagged as numbers.
            row << XlsCell{grid->cell(c, r), r > 0 && amountColumns.contains(c)};
        }
        rows << row;
    }
    XlsWriter::write(path, rows, widths);
}

void TForm1::SpeedButton7Click()
{
    // For fg1, visible columns 0 to 4 are written, with column 3 as numbers.
    exportGrid(fg1, {3});
}

void TForm1::SpeedButton15Click()
{
    // Both investment amount columns, 4 and 5, are written as numbers.
    exportGrid(ng1, {4, 5});
}

void TForm1::SpeedButton8Click()
{
    Calculator::start();
}

void TForm1::SpeedButton16Click()
{
    Calculator::start();
}

bool TForm1::event(QEvent* e)
{
    // Status tips from child widgets end up here. Leaving a widget sends an empty tip, which
    // clears the hint panel.
    if (e->type() == QEvent::StatusTip) {
        // Panel 1 shows the hint; the bar's own temporary message would cover every panel.
        MyHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    // FormActivate runs on every activation but acts only the first time; the event still goes on
    // to QMainWindow.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

void TForm1::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The base handler runs first so the central widget has its new size before the start page is
    // refitted.
    placeNews(3);
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show centres the frame, decorations included, on the screen's available area.
    // Later shows keep the position the user left.
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // A freshly started program comes to the front, even where no window manager gives focus.
        activateWindow();
    }
}
