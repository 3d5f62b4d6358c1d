// The main window's frame as the program lays it out: the toolbar with the strip at its right end,
// the menus, the status bar's panels and the stack of pages. Unit1.cpp wires them.
#include "gui/shell/Unit1.h"

#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/shell/StartPage.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/WebPane.h"

#include "QuilletConfig.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

void TForm1::buildToolbar()
{
    tb1 = new QToolBar(this);
    tb1->setObjectName(QStringLiteral("tb1"));
    tb1->setMovable(false);
    tb1->setFloatable(false);
    tb1->setIconSize(QSize(24, 24));
    tb1->setFixedHeight(43);
    tb1->setContextMenuPolicy(Qt::PreventContextMenu);
    tb1->layout()->setContentsMargins(0, 0, 0, 0);
    tb1->layout()->setSpacing(0);
    addToolBar(Qt::TopToolBarArea, tb1);

    struct Item
    {
        QToolButton** field;
        const char* name;
        const char* caption;
        const char* icon;
    };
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
        // Drawn at build time from the SVG of the same name; the @2x form serves sharp screens.
        b->setIcon(Controls::renderedIcon(QStringLiteral(":/icons/%1").arg(QLatin1String(item.icon))));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(79, 43);
        b->setAutoRaise(true);
        b->setToolTipDuration(1000);
        // A toolbar takes no keyboard focus (the menus are the keyboard's way): a button that kept
        // it after a dialog closed would look like the current page.
        b->setFocusPolicy(Qt::NoFocus);
        tb1->addWidget(b);
        *item.field = b;
    }
    // The buttons that bring up a page show which page is up: one of them is checked at a time.
    pageButtons = new QButtonGroup(this);
    pageButtons->setExclusive(true);
    for (QToolButton* b : {tb9, ToolButton7, ToolButton11, ToolButton4, ToolButton1, ToolButton6}) {
        b->setCheckable(true);
        pageButtons->addButton(b);
    }
    // The window opens on its welcome page.
    ToolButton6->setChecked(true);
    tb9->setToolTip(QStringLiteral("提示测试"));
    tb9->setStatusTip(QStringLiteral("提示测试"));

    // The advertisement strip sits at the right end, however wide the window.
    auto* spacer = new QWidget(tb1);
    spacer->setObjectName(QStringLiteral("tb1Spacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb1->addWidget(spacer);
    tb1->addSeparator();
    ad = new WebPane(tb1);
    ad->setObjectName(QStringLiteral("ad"));
    ad->setFixedSize(140, 43);
    tb1->addWidget(ad);
}

void TForm1::buildMenus()
{
    const auto item = [](QMenu* menu, const char* name, const char* text) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // Each menu and item has an Alt key in the Chinese manner ("系统设置(&S)"), the items grouped by
    // kind of work, "…" on what the program added that asks for more before it acts.
    N8 = menuBar()->addMenu(QStringLiteral("系统设置(&S)"));
    N8->setObjectName(QStringLiteral("N8"));
    N9 = item(N8, "N9", "更改背景图片(&B)");
    N2 = item(N8, "N2", "收入来源类别维护(&C)");
    N8->addSeparator();
    importAction = item(N8, "importAction", "导入收入记录(&I)…");
    // The import is reached from the keyboard too, wherever the window is.
    importAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    importAction->setShortcutContext(Qt::WindowShortcut);
    undoImportAction = item(N8, "undoImportAction", "撤销上次导入(&Z)");
    N8->addSeparator();
    backupsAction = item(N8, "backupsAction", "备份与恢复(&R)…");
    exportKeyAction = item(N8, "exportKeyAction", "导出密钥(&E)…");
    importKeyAction = item(N8, "importKeyAction", "导入密钥(&K)…");
    resetKeyAction = item(N8, "resetKeyAction", "重新设置密钥(&X)…");
    N8->addSeparator();
    remindersAction = item(N8, "remindersAction", "到期提醒设置(&T)…");
    N1 = menuBar()->addMenu(QStringLiteral("用户中心(&U)"));
    N1->setObjectName(QStringLiteral("N1"));
    N5 = item(N1, "N5", "访问开发商网站(&W)");
    N6 = item(N1, "N6", "使用帮助(&H)");
    N1->addSeparator();
    N7 = item(N1, "N7", "关于软件(&A)");
}

void TForm1::buildStatusBar()
{
    const QStringList texts = {
        QStringLiteral("Hint:"), QString(), QStringLiteral("Status:"), QStringLiteral("1"),
        QStringLiteral("开发者：Quillet 开发组  QQ：%1").arg(QLatin1String(QUILLET_DEVELOPER_QQ))};
    const int widths[] = {50, 200, 70, 150, 50};
    for (int i = 0; i < texts.size(); ++i) {
        auto* panel = new QLabel(texts[i], this);
        panel->setObjectName(QStringLiteral("stb1_%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i + 1 < texts.size())
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        stb1 << panel;
    }
}

void TForm1::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    // Each of these lays out text, and the first text laid out opens the system's fonts: they are
    // done as the window is first laid out (during the splash's wait at a start), not as it is made.
    ad->prepare();
    adweb->prepare();
    mts1->news();
    const int menuHeight = menuBar()->sizeHint().height();
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stb1"));
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < stb1.size(); ++i) {
        // The last panel takes the rest of the bar.
        const bool last = i + 1 == stb1.size();
        bar->addWidget(stb1[i], last ? 1 : 0);
    }
    // The menu bar's height added to the window's, unless it was given another size since it was made.
    if (size() == kMadeSize)
        resize(kMadeSize.width(), kPagesHeight + menuHeight);
    // The income page, the one a user opens most, is made now too (inside the splash's wait at a
    // start), hidden, and reads ahead what its opening shows: its first opening then only shows it.
    incomePage()->readAhead();
}

namespace {
const int kPagesMinimumWidth = 574;
} // namespace

void TForm1::buildPages()
{
    pc1 = new QStackedWidget(this);
    pc1->setObjectName(QStringLiteral("pc1"));
    setCentralWidget(pc1);

    mts1 = new StartPage(pc1);
    pc1->addWidget(mts1);

    TabSheet2 = new QWidget(pc1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* webLayout = new QVBoxLayout(TabSheet2);
    webLayout->setContentsMargins(0, 0, 0, 0);
    adweb = new WebPane(TabSheet2);
    adweb->setObjectName(QStringLiteral("adweb"));
    adweb->setContextMenu(false);
    webLayout->addWidget(adweb);
    pc1->addWidget(TabSheet2);

    const auto placeHolder = [this](const char* name) {
        auto* page = new QWidget(pc1);
        page->setObjectName(QLatin1String(name));
        pc1->addWidget(page);
        return page;
    };
    placeHolder("TabSheet3");
    TabSheet1 = placeHolder("TabSheet1");
    placeHolder("TabSheet4");
    placeHolder("TabSheet7");
    // The narrowest the pages may be, whichever of them have been made: the accounts page's row of
    // buttons, and room for the chart's twelve marks.
    pc1->setMinimumWidth(kPagesMinimumWidth);
}

template <typename Page> Page* TForm1::madePage(Page*& page, int index)
{
    if (page)
        return page;
    QWidget* holder = pc1->widget(index);
    const bool shown = pc1->currentIndex() == index;
    page = new Page(pc1);
    pc1->insertWidget(index, page);
    pc1->removeWidget(holder);
    delete holder;
    if (shown)
        pc1->setCurrentIndex(index);
    return page;
}

AccountsPage* TForm1::accountsPage()
{
    return madePage(TabSheet3, 2);
}

IncomePage* TForm1::incomePage()
{
    return madePage(TabSheet4, 4);
}

InvestmentsPage* TForm1::investmentsPage()
{
    return madePage(TabSheet7, 5);
}
