// The main window: toolbar, menus, status bar and the page stack.
#include "gui/shell/Unit1.h"

#include "core/store/FirstRun.h"
#include "core/util/BackgroundSetting.h"
#include "core/util/Folders.h"
#include "core/util/RegionalSettings.h"
#include "core/util/mylib.h"
#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/pages/investments/MaturityReminder.h"
#include "gui/pages/investments/ReminderSettings.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/pages/ledger/Unit9.h"
#include "gui/shell/AutoBackup.h"
#include "gui/shell/dialogs/KeyTransfer.h"
#include "gui/shell/OnlineContent.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/dialogs/AutoUpgrader.h"
#include "gui/shell/dialogs/BackupDialog.h"
#include "gui/shell/dialogs/Help.h"
#include "gui/shell/dialogs/Unit14.h"
#include "gui/shell/dialogs/Unit4.h"
#include "gui/shell/dialogs/Unit5.h"
#include "gui/shell/dialogs/Unit6.h"
#include "gui/shell/dialogs/inimdb.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/OpenUrl.h"
#include "gui/widgets/WebPane.h"
#include "gui/widgets/notifier/MSN_Msg.h"

#include "QuilletConfig.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TForm1::TForm1(std::unique_ptr<RegionalSettings> regional, QWidget* parent)
    : QMainWindow(parent)
    , m_regional(regional ? std::move(regional) : std::make_unique<SystemRegionalSettings>())
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral(QUILLET_CAPTION));
    setFont(Controls::programFont());

    buildToolbar();
    buildMenus();
    buildStatusBar();
    buildPages();
    online = new OnlineContent(this, pc1, adweb, ad, mts1);
    online->setObjectName(QStringLiteral("online"));
    msad1 = new TMSN_Msg(this);
    msad1->setObjectName(QStringLiteral("msad1"));
    msad1->setShowDelay(5);
    msad1->setAutoClose(false);
    reminder = new MaturityReminder(this, msad1);
    autoBackup = new AutoBackup(this);
    connectCommands();
    Forms::keyboard(this);

    au1 = new TauAutoUpgrader(this);
    au1->setObjectName(QStringLiteral("au1"));
    // The height below the menu bar; the bar's own is added once the window is first laid out.
    resize(kMadeSize);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::stopWork()
{
    autoBackup->stop();
}

void TForm1::connectCommands()
{
    // Any toolbar command leaves a project list still being probed behind.
    for (QAction* action : tb1->actions())
        if (auto* b = qobject_cast<QToolButton*>(tb1->widgetForAction(action)))
            connect(b, &QToolButton::clicked, online, &OnlineContent::leaveList);
    ErrorReport::connect(tb9, &QToolButton::clicked, this, online, &OnlineContent::myindex);
    ErrorReport::connect(ToolButton7, &QToolButton::clicked, this, online, &OnlineContent::ToolButton7Click);
    ErrorReport::connect(ToolButton6, &QToolButton::clicked, this, online, &OnlineContent::mywelcome);
    ErrorReport::connect(ToolButton11, &QToolButton::clicked, this, &TForm1::ToolButton11Click);
    ErrorReport::connect(ToolButton4, &QToolButton::clicked, this, &TForm1::ToolButton4Click);
    ErrorReport::connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    ErrorReport::connect(ToolButton5, &QToolButton::clicked, this, &TForm1::myaboutqq);
    ErrorReport::connect(ToolButton3, &QToolButton::clicked, this, &TForm1::mylove);
    ErrorReport::connect(ToolButton12, &QToolButton::clicked, this, &TForm1::doupsoft);

    ErrorReport::connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(resetKeyAction, &QAction::triggered, this,
            [this] { ErrorReport::guard(this, [this] { accountsPage()->resetKey(); }); });
    ErrorReport::connect(remindersAction, &QAction::triggered, this, &TForm1::reminderSettings);
    ErrorReport::connect(backupsAction, &QAction::triggered, this, &TForm1::backups);
    connect(exportKeyAction, &QAction::triggered, this,
            [this] { ErrorReport::guard(this, [this] { KeyTransfer::exportKey(this); }); });
    connect(importKeyAction, &QAction::triggered, this, [this] {
        ErrorReport::guard(this, [this] {
            if (KeyTransfer::importKey(this))
                relistPasswords();
        });
    });
    ErrorReport::connect(importAction, &QAction::triggered, this, &TForm1::importIncome);
    ErrorReport::connect(undoImportAction, &QAction::triggered, this, &TForm1::undoImport);
    connect(reminder, &MaturityReminder::openInvestment, this, &TForm1::showInvestment);
    ErrorReport::connect(N9, &QAction::triggered, this, &TForm1::N9Click);
    ErrorReport::connect(N5, &QAction::triggered, this, &TForm1::N5Click);
    ErrorReport::connect(N6, &QAction::triggered, this, &TForm1::showhelp);
    ErrorReport::connect(N7, &QAction::triggered, this, &TForm1::myabout);
}

void TForm1::FormCreate()
{
    isfirst = 0;
    // Hints: the status tip of whatever the pointer rests on reaches MyHint through event().
    myini();
    mts1->loadBackground(BackgroundSetting::chosenPicture(Folders::data()));
    pc1->setCurrentIndex(0);
    mts1->placeNews(pc1->contentsRect().size(), 35);
    online->mywelcome();
    // The information requests start as soon as the window's creation is over, while the splash
    // is still up: the window is not made to wait for their thread, or for the look at the
    // network's state they begin with.
    QTimer::singleShot(0, online, [this] { online->startRequests(); });
    online->showad();
}

void TForm1::myini()
{
    pc1->setCurrentIndex(1);
    myinidate();
    // The quiet upgrade check: only the question before upgrading gets through.
    au1->ShowMessages = TauAutoUpgrader::mAskUpgrade;
    // Begun, like the information requests, once the window's creation is over.
    QTimer::singleShot(0, au1, [this] { au1->CheckUpdate(false); });
}

void TForm1::doupsoft()
{
    au1->ShowMessages = TauAutoUpgrader::allMessages();
    au1->CheckUpdate(false);
}

void TForm1::myinidate()
{
    // The program's own dates are always "yyyy-mm-dd" (Dates); only the user's settings are checked
    // here. The pending messages are taken in only after a change, which is what they answer.
    if (RegionalDates::apply(*m_regional)) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

QString TForm1::GetsysDateFormat() const
{
    return m_regional->shortDateFormat();
}

void TForm1::FormActivate()
{
    if (isfirst != 0)
        return;
    isfirst = 1;
    // Run after the activation has been handled, so the set-up dialog opens over a settled window.
    QTimer::singleShot(0, this, [this] { ErrorReport::guard(this, [this] { myinimdb(); }); });
}

void TForm1::myinimdb()
{
    if (!FirstRun::needed(Folders::data()))
        return;
    Tinimymb dialog(this);
    dialog.Memo1->setPlainText(FirstRun::promptText());
    Modal::exec(&dialog);
}

void TForm1::MyHint(const QString& hint)
{
    stb1[1]->setText(hint);
}

void TForm1::ToolButton11Click()
{
    ToolButton11->setChecked(true);
    pc1->setCurrentWidget(accountsPage());
    TabSheet3->readlb();
    focusPage(TabSheet3);
}

void TForm1::ToolButton4Click()
{
    ToolButton4->setChecked(true);
    pc1->setCurrentWidget(incomePage());
    TabSheet4->reset();
    focusPage(TabSheet4);
}

void TForm1::ToolButton1Click()
{
    ToolButton1->setChecked(true);
    pc1->setCurrentWidget(investmentsPage());
    TabSheet7->initng();
    focusPage(TabSheet7);
}

void TForm1::N2Click()
{
    Tnewlb dialog(this);
    dialog.readlb();
    Modal::exec(&dialog);
}

void TForm1::backups()
{
    BackupDialog dialog(this);
    Modal::exec(&dialog);
    // A key brought there opens the passwords shown.
    relistPasswords();
}

void TForm1::focusPage(QWidget* page)
{
    // The page brought up has the keyboard: its first control takes it.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TForm1::relistPasswords()
{
    if (TabSheet3)
        TabSheet3->lb1Click();
}

void TForm1::importIncome()
{
    ToolButton4Click();
    TabSheet4->importStatement();
}

void TForm1::undoImport()
{
    ToolButton4Click();
    TabSheet4->undoImport();
}

void TForm1::reminderSettings()
{
    ReminderSettings dialog(this);
    Modal::exec(&dialog);
}

void TForm1::showInvestment(qint64 id)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    ErrorReport::guard(this, [&] {
        ToolButton1Click();
        TabSheet7->chooseInvestment(id);
    });
}

void TForm1::N9Click()
{
    TForm14 dialog(this);
    Modal::exec(&dialog);
}

void TForm1::myabout()
{
    TForm6 dialog(this);
    Modal::exec(&dialog);
}

void TForm1::myaboutqq()
{
    TForm4 dialog(this);
    Modal::exec(&dialog);
}

void TForm1::mylove()
{
    TForm5 dialog(this);
    Modal::exec(&dialog);
}

void TForm1::showhelp()
{
    Help::open(this);
}

void TForm1::N5Click()
{
    OpenUrl::openOrSay(this, QUrl(QStringLiteral(QUILLET_WEBSITE_URL)));
}

bool TForm1::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        // Panel 1 shows the hint; the bar's own temporary message would cover every panel.
        MyHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    if (e->type() == QEvent::Polish)
        prepare();
    return QMainWindow::event(e);
}

void TForm1::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    mts1->placeNews(pc1->contentsRect().size(), 3);
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // A freshly started program comes to the front, even where no window manager gives focus.
        activateWindow();
        reminder->start();
        autoBackup->start();
    }
}
