#pragma once
// TForm1: the main window: toolbar, menus, status bar and the stack of pages they switch between.
#include <QMainWindow>
#include <memory>

#include "core/util/RegionalSettings.h"

class AccountsPage;
class AutoBackup;
class MaturityReminder;
class OnlineContent;
class TMSN_Msg;
class IncomePage;
class InvestmentsPage;
class QLabel;
class QMenu;
class QStackedWidget;
class QButtonGroup;
class QToolBar;
class QToolButton;
class StartPage;
class TauAutoUpgrader;
class WebPane;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // regional: the user's regional settings; null means the system's.
    explicit TForm1(std::unique_ptr<RegionalSettings> regional = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;
    // Stops the work the window runs unasked (a backup under way), as the program ends.
    void stopWork();

    // 0 until the window has been activated once, then 1.
    int isfirst = 0;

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
    // The page buttons (tb9, ToolButton7, ToolButton11, ToolButton4, ToolButton1, ToolButton6):
    // the current page's is checked.
    QButtonGroup* pageButtons;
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
    // Starting over with a new passwords' key when the kept one does not fit the database.
    QAction* resetKeyAction;
    QAction* exportKeyAction;
    QAction* importKeyAction;
    // The maturity reminders' setting ("到期提醒设置").
    QAction* remindersAction;
    // The backups ("备份与恢复").
    QAction* backupsAction;
    // Income from a statement file, and taking the last import back.
    QAction* importAction;
    QAction* undoImportAction;

    // Status bar panels, left to right
    QList<QLabel*> stb1;

    // The upgrader: a quiet check at start-up, every message on the manual check.
    TauAutoUpgrader* au1;

    // The page views, the toolbar strip and the news box: mywelcome, myindex, ToolButton7Click,
    // showad, and Myshow1 at the end of the background information requests (myip, mydv1).
    OnlineContent* online;

    // The popup notifier the window carries; the maturity reminders show through it.
    TMSN_Msg* msad1;
    MaturityReminder* reminder;
    // The daily backup of the database.
    AutoBackup* autoBackup;

    // Pages, at the indexes of pc1
    QStackedWidget* pc1;
    StartPage* mts1;    // 0
    QWidget* TabSheet2; // 1: the web page view
    WebPane* adweb;
    QWidget* TabSheet1; // 3
    // The feature pages (2, 4 and 5), each made the first time it is asked for: a start shows only
    // the welcome page, and until then an empty page of the same name holds its place.
    AccountsPage* accountsPage();
    // Lists the accounts page's category again, once made: a key brought opens its passwords.
    void relistPasswords();
    // Gives the keyboard to the first control of a feature page just brought up.
    void focusPage(QWidget* page);
    IncomePage* incomePage();
    InvestmentsPage* investmentsPage();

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

    // Commands
    void ToolButton11Click();
    void ToolButton4Click();
    void ToolButton1Click();
    void N2Click();
    // The background picture dialog.
    void N9Click();
    // The maturity reminders' setting.
    void reminderSettings();
    // The backup dialog.
    void backups();
    // The income page, then the import of a statement / the undo of the last import.
    void importIncome();
    void undoImport();
    // The investments page, brought forward, with investment id chosen (a reminder was clicked).
    void showInvestment(qint64 id);
    // The about, chat group and donation dialogs.
    void myabout();
    void myaboutqq();
    void mylove();
    // The help window; nothing happens when the help is missing.
    void showhelp();
    // The developer's website in the desktop's browser.
    void N5Click();
    // The manual upgrade check ("升级软件"), with every message of the upgrader on.
    void doupsoft();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The page of type Page at index of pc1, made in its place when it is first asked for.
    template <typename Page> Page* madePage(Page*& page, int index);
    AccountsPage* TabSheet3 = nullptr;    // 2
    IncomePage* TabSheet4 = nullptr;      // 4
    InvestmentsPage* TabSheet7 = nullptr; // 5

    void FormActivate();
    void buildToolbar();
    void buildMenus();
    void buildStatusBar();
    // What lays out text: the page views, the news box, the status bar with its panels and the
    // window's height with the menu bar's; and the income page, which reads its opening ahead.
    // Done once, as the window is first laid out (polished).
    void prepare();
    static constexpr int kPagesHeight = 518;
    static constexpr QSize kMadeSize{865, kPagesHeight};
    void buildPages();

    void connectCommands();

    std::unique_ptr<RegionalSettings> m_regional;
    bool m_centred = false;
    bool m_prepared = false;
};
