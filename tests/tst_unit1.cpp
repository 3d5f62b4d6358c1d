// The main window: its frame, its start-up steps and its navigation.
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/accounts/Unit2.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/pages/investments/Unit10.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/pages/ledger/TargetBar.h"
#include "gui/pages/ledger/Unit7.h"
#include "gui/pages/ledger/Unit8.h"
#include "gui/shell/OnlineContent.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/Unit1.h"
#include "gui/shell/dialogs/inimdb.h"
#include "gui/widgets/StrGrid.h"
#include "gui/widgets/StyleSheet.h"
#include "gui/widgets/WebPane.h"
#include "gui/widgets/Controls.h"
#include "support/Seams.h"
#include "support/TestHttpServer.h"

#include "core/util/Clock.h"
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QTabBar>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextDocument>

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QStringEncoder>
#include <QTabWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QAccessible>
#include <QtTest>

namespace {
class FakeRegional : public RegionalSettings
{
public:
    // canChange false: a desktop whose settings the program cannot change.
    explicit FakeRegional(QString format, QStringList* calls, bool canChange = true)
        : m_format(std::move(format))
        , m_calls(calls)
        , m_canChange(canChange)
    {}
    QString shortDateFormat() const override { return m_format; }
    bool setFormats(const QString& d, const QString& t) override
    {
        *m_calls << "set " + d + " " + t;
        return m_canChange;
    }
    void broadcastChange() override { *m_calls << "broadcast"; }

private:
    QString m_format;
    QStringList* m_calls;
    bool m_canChange;
};
} // namespace

class TestUnit1 : public QObject
{
    Q_OBJECT
private slots:
    void incomePage_dateFieldsToldApartByAScreenReader();
    void dateField_oneTabStop_itsPartsByTheArrows();
    void toolbar_marksTheCurrentPage_whateverBroughtItUp();
    void tabStops_eachShowsWhereTheKeyboardIs();
    void init();
    void cleanup();
    void frame_toolbarMenusStatusAndPages();
    void firstShow_welcomePageOnDisplay();
    void firstActivation_offersSetUpOnce();
    void firstActivation_setUpThroughTheDialogCreatesDatabase();
    void halfMadeDatabase_offeredAgain_wholeOneNot();
    void resize_keepsNewsBoxInCorner();
    void hint_goesToPanelOne();
    void incomeButton_onLastDayOfMonth_setsQueryDates();
    void damagedDatabase_reachesErrorReport();
    void fileHeldByAnotherProgram_saidInAMomentWithoutFreezing();
    void regionalDateCheck_data();
    void regionalDateCheck();
    void regionalDateCheck_settingsThatCannotChange_windowNotLaidOutWhileMade();
    void keyboard_enterSavesEveryEditor_tabLeavesEveryGrid();
    void newsBox_linesAndVersionNotice_data();
    void newsBox_linesAndVersionNotice();
    void newsBox_fromTheVendorsServer_chineseLinesIntact();
    void newsBox_theirEndLeavesAListBeingOpened();
    void newsBox_serverTextMadeHarmlessAndBounded();
    void toolbar_focusedButtonShowsIt();
    void everyPage_everyFocusableControlShowsTheFocus();

private:
    TempProgramFolder* m_folder = nullptr;
    Tdm* m_dm = nullptr;
};

void TestUnit1::init()
{
    m_folder = new TempProgramFolder;
    m_dm = new Tdm;
}

void TestUnit1::cleanup()
{
    Clock::reset();
    delete m_dm;
    delete m_folder;
}

void TestUnit1::frame_toolbarMenusStatusAndPages()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    QCOMPARE(w.windowTitle(), QString("QuilletV1.0"));
    QCOMPARE(w.centralWidget(), w.pc1);
    // The window settles its height, with the menu bar's, and makes its status bar as it is first
    // laid out; its creation lays out no text.
    QVERIFY(!w.findChild<QStatusBar*>());
    QVERIFY(!w.findChild<IncomePage*>());
    w.ensurePolished();
    QCOMPARE(w.width(), 865);
    QCOMPARE(w.height() - w.menuBar()->sizeHint().height(), 518);
    {
        // A size given to the window before that is kept.
        TForm1 sized;
        sized.resize(900, 600);
        sized.ensurePolished();
        QCOMPARE(sized.size(), QSize(900, 600));
    }

    const QStringList names = {"tb9",         "ToolButton7", "ToolButton11", "ToolButton4", "ToolButton1",
                               "ToolButton5", "ToolButton3", "ToolButton6",  "ToolButton12"};
    const QStringList captions = {"网赚项目列表", "网赚知识", "账号管理", "赚钱记录", "待收投资",
                                  "互动QQ群",     "爱心赞助", "返回主页", "升级软件"};
    QStringList seenNames;
    QStringList seenCaptions;
    for (QAction* a : w.tb1->actions()) {
        auto* b = qobject_cast<QToolButton*>(w.tb1->widgetForAction(a));
        if (!b)
            continue;
        seenNames << b->objectName();
        seenCaptions << b->text();
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(b->iconSize(), QSize(24, 24));
        QCOMPARE(b->size(), QSize(79, 43));
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
    }
    QCOMPARE(seenNames, names);
    QCOMPARE(seenCaptions, captions);
    QCOMPARE(w.tb9->toolTip(), QString("提示测试"));
    QCOMPARE(w.ToolButton7->toolTip(), QString());
    QCOMPARE(w.ad->width(), 140);

    // Texts as the user reads them: the Alt key's letter, "(&S)", aside.
    const auto read = [](QString text) { return text.remove(QRegularExpression("\\(&[A-Z]\\)")); };
    QCOMPARE(read(w.N8->title()), QString("系统设置"));
    QCOMPARE(read(w.N1->title()), QString("用户中心"));
    QStringList items;
    QString keys;
    for (QMenu* m : {w.N8, w.N1}) {
        keys += m->title().section("(&", 1).left(1);
        QString inMenu;
        for (QAction* a : m->actions()) {
            items << (a->isSeparator() ? QString("—") : a->objectName() + ":" + read(a->text()));
            if (!a->isSeparator()) {
                // Every item has an Alt key of its own in its menu.
                const QString key = a->text().section("(&", 1).left(1);
                QVERIFY2(!key.isEmpty() && !inMenu.contains(key), qPrintable(a->text()));
                inMenu += key;
            }
        }
    }
    QCOMPARE(keys, QString("SU"));
    // The menus' first items in their order; the program's later additions after them, grouped by
    // kind of work: the import, the backups and the key, the reminders.
    QCOMPARE(items,
             (QStringList{"N9:更改背景图片", "N2:收入来源类别维护", "—", "importAction:导入收入记录…",
                          "undoImportAction:撤销上次导入", "—", "backupsAction:备份与恢复…", "exportKeyAction:导出密钥…",
                          "importKeyAction:导入密钥…", "resetKeyAction:重新设置密钥…", "—",
                          "remindersAction:到期提醒设置…", "N5:访问开发商网站", "N6:使用帮助", "—", "N7:关于软件"}));

    QCOMPARE(w.stb1.size(), 5);
    QCOMPARE(w.stb1[0]->text(), QString("Hint:"));
    QCOMPARE(w.stb1[2]->text(), QString("Status:"));
    QCOMPARE(w.stb1[3]->text(), QString("1"));
    QCOMPARE(w.stb1[0]->width(), 50);
    QCOMPARE(w.stb1[1]->width(), 200);
    QCOMPARE(w.stb1[2]->width(), 70);
    QCOMPARE(w.stb1[3]->width(), 150);
    QVERIFY(!w.stb1[4]->text().isEmpty());

    // A start makes what the welcome page shows, and the income page as the window is laid out; each
    // other feature page is made the first time it is asked for, in its place; the window is as
    // narrow as it may be whichever pages were made.
    const QStringList pages = {"mts1", "TabSheet2", "TabSheet3", "TabSheet1", "TabSheet4", "TabSheet7"};
    const auto pagesInPlace = [&] {
        QCOMPARE(w.pc1->count(), pages.size());
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(w.pc1->widget(i)->objectName(), pages[i]);
    };
    pagesInPlace();
    QVERIFY(!w.findChild<AccountsPage*>());
    QCOMPARE(w.pc1->widget(4), static_cast<QWidget*>(w.findChild<IncomePage*>()));
    QVERIFY(!w.findChild<InvestmentsPage*>());
    const int narrowest = w.minimumSizeHint().width();
    QCOMPARE(w.pc1->widget(4), static_cast<QWidget*>(w.incomePage()));
    QCOMPARE(w.pc1->widget(2), static_cast<QWidget*>(w.accountsPage()));
    QCOMPARE(w.pc1->widget(5), static_cast<QWidget*>(w.investmentsPage()));
    QCOMPARE(w.incomePage(), w.findChild<IncomePage*>());
    pagesInPlace();
    QCOMPARE(w.minimumSizeHint().width(), narrowest);
    QCOMPARE(ui<QGroupBox>(w, "mymsg1")->title(), QString("最新消息:"));
    QCOMPARE(ui<QMenu>(w, "pm1")->actions().size(), 4);
    QCOMPARE(ui<QTabWidget>(w, "fpc")->tabText(0), QString("日积月累"));
    QCOMPARE(ui<QTabWidget>(w, "fpc")->tabText(1), QString("图表分析"));
    QCOMPARE(ui<QDateEdit>(w, "td1")->displayFormat(), QString("yyyy-MM-dd"));
    QCOMPARE(w.online->mydv1, 1.1);
    // The requests begin as soon as the window's creation is over (while the splash is up).
    QTRY_COMPARE(w.online->myip.size(), 10);
    // Slot 0 holds "127.0.0.1" until the information requests start, which empty it; with no server
    // (a closed port in the tests) it stays empty, and their end writes the offline news box.
    QTRY_COMPARE(w.mts1->news()->toPlainText(), QString("你的IP：\n\n"));
    QCOMPARE(w.online->myip[0], QString());
}

void TestUnit1::firstShow_welcomePageOnDisplay()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.pc1->currentIndex(), 1);
    QVERIFY(w.adweb->url().toLocalFile().endsWith("/wel.htm"));
    QCOMPARE(w.adweb->url().toLocalFile(), m_folder->path() + "wel.htm");
}

void TestUnit1::firstActivation_offersSetUpOnce()
{
    QString prompt;
    bool closeHidden = false;
    ModalScript modal([&](QDialog* d) {
        auto* dialog = qobject_cast<Tinimymb*>(d);
        prompt = dialog->Memo1->toPlainText();
        closeHidden = !dialog->sb2->isVisibleTo(dialog);
        return int(QDialog::Rejected);
    });
    TForm1 w;
    QCOMPARE(w.isfirst, 0);
    QCoreApplication::processEvents();
    QVERIFY(modal.shown.isEmpty()); // not at creation
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(modal.shown, QList<QString>{"Tinimymb"});
    QCOMPARE(w.isfirst, 1);
    QCOMPARE(prompt, QString("系统还没有进行初始化，请点击开始按钮进行初始化数据库一下吧!"));
    QVERIFY(closeHidden);
    QVERIFY(QFileInfo(m_folder->path() + "syslib").isDir());

    // Later activations do nothing, even though the file is still missing.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::qWait(50);
    QCOMPARE(modal.shown.size(), 1);
}

void TestUnit1::firstActivation_setUpThroughTheDialogCreatesDatabase()
{
    MsgRecorder boxes;
    ModalScript modal([](QDialog* d) {
        userClick(d->findChild<QToolButton*>("SpeedButton2"));
        return d->result();
    });
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(modal.shown.size(), 1);
    QCOMPARE(boxes.texts(), QStringList{"初始化成功"});
    QCOMPARE(m_dm->gettable(m_folder->dbPath()).size(), 9);
}

void TestUnit1::halfMadeDatabase_offeredAgain_wholeOneNot()
{
    QDir().mkpath(m_folder->path() + "syslib");
    QFile f(m_folder->dbPath());
    QVERIFY(f.open(QIODevice::WriteOnly)); // a zero-byte file, as a stopped first run could leave
    f.close();
    {
        ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
        TForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(modal.shown, QStringList{"Tinimymb"});
    }
    // A whole database: nothing offered.
    QVERIFY(f.remove());
    QVERIFY(FirstRun::run(*m_dm, m_folder->path(), {[](const QString&) {}, [](int) {}}));
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::qWait(50);
    QCOMPARE(w.isfirst, 1);
    QVERIFY(modal.shown.isEmpty());
}

void TestUnit1::resize_keepsNewsBoxInCorner()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const QSize& size : {QSize(1000, 700), QSize(700, 450)}) {
        w.resize(size);
        QCoreApplication::processEvents();
        const QSize page = w.mts1->size();
        QCOMPARE(page, w.pc1->contentsRect().size());
        QCOMPARE(ui<QGroupBox>(w, "mymsg1")->pos(), QPoint(page.width() - ui<QGroupBox>(w, "mymsg1")->width() - 3,
                                                           page.height() - ui<QGroupBox>(w, "mymsg1")->height() - 3));
    }
}

void TestUnit1::hint_goesToPanelOne()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.show();
    QStatusTipEvent tip(w.tb9->statusTip());
    QApplication::sendEvent(w.tb9, &tip);
    QCOMPARE(w.stb1[1]->text(), QString("提示测试"));
    QVERIFY(w.stb1[0]->isVisible()); // the panels stay in view
    w.MyHint(QString());
    QCOMPARE(w.stb1[1]->text(), QString());
}

void TestUnit1::incomeButton_onLastDayOfMonth_setsQueryDates()
{
    MsgRecorder boxes;
    QVERIFY(FirstRun::run(*m_dm, m_folder->path(), {[](const QString&) {}, [](int) {}}));
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.incomePage();
    struct Case
    {
        QDate today, start, end;
    };
    for (const Case& c :
         {Case{{2026, 1, 31}, {2026, 1, 1}, {2026, 2, 1}}, Case{{2026, 12, 31}, {2026, 12, 1}, {2027, 1, 1}},
          Case{{2024, 2, 29}, {2024, 2, 1}, {2024, 3, 1}}, Case{{2026, 3, 1}, {2026, 3, 1}, {2026, 3, 2}}}) {
        Clock::set(c.today);
        ui<QTabWidget>(w, "fpc")->setCurrentIndex(1);
        userClick(w.ToolButton4);
        QCOMPARE(ui<QDateEdit>(w, "td1")->date(), c.start);
        QCOMPARE(ui<QDateEdit>(w, "td2")->date(), c.end);
        QCOMPARE(w.pc1->currentIndex(), 4);
        QCOMPARE(ui<QTabWidget>(w, "fpc")->currentIndex(), 0);
    }
    userClick(w.ToolButton11);
    QCOMPARE(w.pc1->currentIndex(), 2);
    userClick(w.ToolButton1);
    QCOMPARE(w.pc1->currentIndex(), 5);
    userClick(w.ToolButton6);
    QCOMPARE(w.pc1->currentIndex(), 1);
    QVERIFY(boxes.seen.isEmpty());
}

void TestUnit1::fileHeldByAnotherProgram_saidInAMomentWithoutFreezing()
{
    QVERIFY(FirstRun::run(*m_dm, m_folder->path(), {[](const QString&) {}, [](int) {}}));
    // Another program holds the file's write lock.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(m_folder->dbPath());
    QVERIFY(other.open());
    QSqlQuery hold(other);
    QVERIFY(hold.exec("BEGIN EXCLUSIVE"));
    MsgRecorder boxes;
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    for (QToolButton* page : {w.ToolButton11, w.ToolButton4, w.ToolButton1}) {
        QElapsedTimer clock;
        clock.start();
        userClick(page);
        // The window's thread waits a moment at most, then the user is told what happened.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!boxes.seen.isEmpty());
        QVERIFY2(boxes.seen.last().text.startsWith("数据库文件正被另一个程序占用"), qPrintable(boxes.seen.last().text));
    }
    // Released, the same command works.
    QVERIFY(hold.exec("ROLLBACK"));
    boxes.seen.clear();
    userClick(w.ToolButton11);
    QVERIFY(boxes.seen.isEmpty());
    hold = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
}

void TestUnit1::damagedDatabase_reachesErrorReport()
{
    QDir().mkpath(m_folder->path() + "syslib");
    QFile f(m_folder->dbPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, '\x5a'));
    f.close();
    MsgRecorder boxes;
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    for (QToolButton* page : {w.ToolButton11, w.ToolButton4, w.ToolButton1}) {
        userClick(page);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.seen[0].text.contains("not a database"), qPrintable(boxes.seen[0].text));
        boxes.seen.clear();
    }
    QVERIFY(modal.shown.isEmpty());
}

void TestUnit1::regionalDateCheck_data()
{
    QTest::addColumn<QString>("systemFormat");
    QTest::addColumn<bool>("changed");
    QTest::newRow("already year-month-day") << "yyyy-MM-dd" << false;
    QTest::newRow("any letter case, a blank around") << " YYYY-mm-DD" << false;
    QTest::newRow("trailing line break") << "yyyy-MM-DD\n" << false;
    QTest::newRow("slashes, no leading zeros") << "M/d/yyyy" << true;
    QTest::newRow("day first") << "dd-MM-yyyy" << true;
    QTest::newRow("dots") << "yyyy.MM.dd" << true;
    QTest::newRow("longer than eleven characters") << " yyyy-MM-dd " << true;
    QTest::newRow("empty") << "" << true;
}

void TestUnit1::regionalDateCheck()
{
    QFETCH(QString, systemFormat);
    QFETCH(bool, changed);
    QStringList calls;
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w(std::make_unique<FakeRegional>(systemFormat, &calls));
    QCOMPARE(w.GetsysDateFormat(), systemFormat);
    if (changed)
        QCOMPARE(calls, (QStringList{"set yyyy-MM-dd H:mm:ss", "broadcast"}));
    else
        QVERIFY(calls.isEmpty());
    QCOMPARE(RegionalDates::needsChange(systemFormat), changed);
}

// Where nothing was changed there is nothing to take in: the window's creation processes no pending
// messages, which would lay the whole window out (and open the fonts) before the splash's wait.
void TestUnit1::regionalDateCheck_settingsThatCannotChange_windowNotLaidOutWhileMade()
{
    QStringList calls;
    FakeRegional fixed("M/d/yyyy", &calls, false);
    QVERIFY(!RegionalDates::apply(fixed));
    QCOMPARE(calls, (QStringList{"set yyyy-MM-dd H:mm:ss", "broadcast"}));
    QStringList changedCalls;
    FakeRegional changeable("M/d/yyyy", &changedCalls);
    QVERIFY(RegionalDates::apply(changeable));

    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    calls.clear();
    TForm1 w(std::make_unique<FakeRegional>("M/d/yyyy", &calls, false));
    QCOMPARE(calls, (QStringList{"set yyyy-MM-dd H:mm:ss", "broadcast"}));
    QVERIFY(!w.findChild<QStatusBar*>());
    QVERIFY(!w.mts1->findChild<QPlainTextEdit*>("Memo8"));
}

void TestUnit1::keyboard_enterSavesEveryEditor_tabLeavesEveryGrid()
{
    MsgRecorder boxes;
    QVERIFY(FirstRun::run(*m_dm, m_folder->path(), {[](const QString&) {}, [](int) {}}));
    TForm2 account;
    account.setini();
    TForm7 entry;
    entry.setini();
    TForm10 investment;
    investment.setini();
    TForm8 target;
    target.setini();
    // Enter in an editor's first field presses its save button, which answers with a notice
    // (the first missing field, or the target saved).
    for (QDialog* editor : {static_cast<QDialog*>(&account), static_cast<QDialog*>(&entry),
                            static_cast<QDialog*>(&investment), static_cast<QDialog*>(&target)}) {
        editor->show();
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QWidget* field = editor->findChild<QLineEdit*>();
        if (auto* combo = editor->findChild<QComboBox*>())
            field = combo;
        field->setFocus();
        const qsizetype before = boxes.seen.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(boxes.seen.size() == before + 1, qPrintable(editor->objectName()));
        editor->hide();
    }
    QCOMPARE(boxes.seen.last().text, QString("添加成功"));

    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QList<QPair<QToolButton*, const char*>> pages = {
        {w.ToolButton11, "dg1"}, {w.ToolButton4, "fg1"}, {w.ToolButton1, "ng1"}};
    for (const auto& [button, name] : pages) {
        userClick(button);
        auto* grid = ui<StrGrid>(w, name);
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != grid, name);
        QVERIFY2(!grid->isAncestorOf(QApplication::focusWidget()), name);
    }
}

void TestUnit1::newsBox_linesAndVersionNotice_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("notice");
    QTest::newRow("1.1, the program's own") << "1.1" << false;
    QTest::newRow("1.10") << "1.10" << false;
    QTest::newRow("1.2") << "1.2" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("1.20, quoted as sent") << "1.20" << true;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a decimal comma") << "1,2" << false;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("1e308") << "1e308" << false;
    QTest::newRow("1.2.0") << "1.2.0" << false;
}

void TestUnit1::newsBox_linesAndVersionNotice()
{
    QFETCH(QString, version);
    QFETCH(bool, notice);
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    // The requests find no server in the tests (a closed port): their end writes the offline lines.
    QTRY_COMPARE(w.mts1->news()->toPlainText(), QString("你的IP：\n\n"));
    w.mts1->news()->clear();
    w.online->myip[0] = "203.0.113.9";
    w.online->myip[1] = "第一行\n第二行";
    w.online->myip[2] = version;
    w.online->Myshow1();
    QStringList lines = {"你的IP：203.0.113.9", "第一行", "第二行"};
    if (notice)
        lines << "发现本软件最新版本V" + version + " ,请点击工具栏上的升级检测按钮进行下载，请务必下载最新版本";
    lines << "";
    QCOMPARE(w.mts1->news()->toPlainText().split('\n'), lines);
    // The welcome page, which the user sees, shows the same lines in a box of its own.
    const QString welcome = w.adweb->findChild<QTextBrowser*>("plain")->toPlainText();
    QVERIFY2(welcome.contains("最新消息:"), qPrintable(welcome));
    for (const QString& line : lines)
        QVERIFY2(welcome.contains(line), qPrintable(line));
}

void TestUnit1::newsBox_serverTextMadeHarmlessAndBounded()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    QTRY_COMPARE(w.mts1->news()->toPlainText(), QString("你的IP：\n\n"));
    QPlainTextEdit* memo = w.mts1->news();
    // Controls (NUL, ESC, BEL, backspace) and reordering marks: "txt.exe" must not read "exe.txt".
    memo->clear();
    w.online->myip[0] = QString("1.2.3.4") + QChar(0) + "\x1b[31m";
    w.online->myip[1] = QString("报告\a\b") + QChar(0x202E) + "txt.exe" + QChar(0x2066) + "完" + QChar(0x2069);
    w.online->myip[2] = "1.1";
    w.online->Myshow1();
    QCOMPARE(memo->toPlainText().split('\n'), (QStringList{"你的IP：1.2.3.4[31m", "报告txt.exe完", ""}));
    // The C1 controls, DEL, every bidirectional and zero-width mark, the byte-order mark; a column of
    // sixty combining marks cut to four.
    memo->clear();
    w.online->myip[1] = QString("a\u0085b\u009bc\x7f" "d\u200ee\u200ff\u061cg\ufeffh\u200bi") + QString("j") +
                        QString(60, QChar(0x0301));
    w.online->Myshow1();
    QCOMPARE(memo->toPlainText().split('\n').value(1), QString("abcdefghij") + QString(4, QChar(0x0301)));
    // A megabyte of digits without a break: the box keeps a bounded text, wrapped anywhere.
    memo->clear();
    w.online->myip[1] = QString(1024 * 1024, '7');
    QElapsedTimer clock;
    clock.start();
    w.online->Myshow1();
    memo->resize(300, 200);
    memo->show();
    memo->repaint();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(memo->document()->characterCount() <= 4001);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Many lines: at most fifty kept.
    memo->clear();
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString::number(i);
    w.online->myip[1] = many.join('\n');
    w.online->Myshow1();
    QVERIFY(memo->blockCount() <= 50);
}

void TestUnit1::toolbar_focusedButtonShowsIt()
{
    // With the program's own look, a toolbar button reached with Tab looks other than one that is not.
    QVERIFY(StyleSheet::apply());
    auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.pc1->setFocus();
    for (QToolButton* button : {w.tb9, w.ToolButton1, w.ToolButton12}) {
        const QImage before = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QVERIFY2(focused != before, qPrintable(button->objectName()));
        w.pc1->setFocus();
    }
}

namespace {
// The main window as a user meets it: a set-up database, the program's style, the window shown and
// active (showActive), dialogs answered with a cancel.
struct StyledWindow
{
    StyledWindow(Tdm& dm, const QString& folder)
        : ready(FirstRun::run(dm, folder, {[](const QString&) {}, [](int) {}}) && StyleSheet::apply())
    {}
    ~StyledWindow() { qApp->setStyleSheet(QString()); }
    bool showActive()
    {
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        w.activateWindow();
        return QTest::qWaitFor([this] { return w.isActiveWindow(); });
    }
    // What is wrong with how control shows the focus, taken from elsewhere: empty when its look
    // changes as it takes the focus.
    static QString unmarked(QWidget* control, QWidget* elsewhere)
    {
        const QString name = control->objectName() + " (" + control->metaObject()->className() + ")";
        elsewhere->setFocus();
        if (!QTest::qWaitFor([control] { return !control->hasFocus(); }))
            return name + " kept the focus";
        const QImage before = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([control] { return control->hasFocus(); }))
            return name + " took no focus";
        return control->grab().toImage() == before ? name : QString();
    }
    bool ready;
    ModalScript modal{[](QDialog*) { return int(QDialog::Rejected); }};
    TForm1 w;
};
} // namespace

void TestUnit1::everyPage_everyFocusableControlShowsTheFocus()
{
    StyledWindow styled(*m_dm, m_folder->path());
    QVERIFY(styled.ready);
    QVERIFY(styled.showActive());
    TForm1& w = styled.w;
    for (QToolButton* page : {w.ToolButton11, w.ToolButton4, w.ToolButton1}) {
        userClick(page);
        QApplication::processEvents();
        QStringList unmarked;
        int looked = 0;
        for (QWidget* control : w.pc1->currentWidget()->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&w) || !(control->focusPolicy() & Qt::TabFocus) || control->focusProxy())
                continue;
            if (const QString wrong = StyledWindow::unmarked(control, w.pc1); !wrong.isEmpty())
                unmarked << wrong;
            ++looked;
        }
        QVERIFY2(looked >= 3, qPrintable(page->text()));
        QVERIFY2(unmarked.isEmpty(), qPrintable(page->text() + ": " + unmarked.join(", ")));
    }
}

void TestUnit1::newsBox_theirEndLeavesAListBeingOpened()
{
    // The project list is being opened (its server does not answer yet) when the information
    // requests end: the page view goes on saying the list is coming.
    TestHttpServer server;
    server.replies["/myads/Ch/Index.asp"].hang = true;
    qputenv("QUILLET_VENDOR_URL", server.url());
    const auto restore = qScopeGuard([] { qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:9"); });
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    QTRY_VERIFY_WITH_TIMEOUT(w.mts1->news()->toPlainText().startsWith("你的IP："), 15000);
    userClick(w.tb9);
    auto* plain = w.adweb->findChild<QTextBrowser*>("plain");
    QCOMPARE(plain->toPlainText(), QString("正在打开网赚项目列表……"));
    QSignalSpy loaded(w.adweb, &WebPane::loaded);
    w.online->Myshow1();
    QCOMPARE(plain->toPlainText(), QString("正在打开网赚项目列表……"));
    QVERIFY(loaded.isEmpty());
    // Back on the welcome page, the news are there.
    userClick(w.ToolButton6);
    QVERIFY(plain->toPlainText().contains("最新消息:"));
}

void TestUnit1::newsBox_fromTheVendorsServer_chineseLinesIntact()
{
    TestHttpServer server;
    server.replies["/getip.asp"] = {200, "<html><body>\r\n203.0.113.9\r\n</body></html>"};
    QStringEncoder gb2312("GB18030");
    server.replies["/dt/getmsg.asp"] = {200, gb2312(QString("本周有三个新项目上线。\r\n请在“网赚项目列表”里查看。"))};
    server.replies["/dt/getdv1.asp"] = {200, "1.2"};
    server.replies["/dt/getadurl2.asp"] = {200, "http://127.0.0.1/ad.htm"};
    qputenv("QUILLET_VENDOR_URL", server.url());
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    const QStringList lines = {"你的IP：203.0.113.9", "本周有三个新项目上线。", "请在“网赚项目列表”里查看。",
                               "发现本软件最新版本V1.2 ,请点击工具栏上的升级检测按钮进行下载，请务必下载最新版本", ""};
    QTRY_COMPARE_WITH_TIMEOUT(w.mts1->news()->toPlainText().split('\n'), lines, 15000);
    qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:9");
}

void TestUnit1::tabStops_eachShowsWhereTheKeyboardIs()
{
    StyledWindow styled(*m_dm, m_folder->path());
    QVERIFY(styled.ready);
    QVERIFY(styled.showActive());
    TForm1& w = styled.w;
    // Every stop the Tab key reaches on the welcome page and on a feature page (the toolbar, the
    // strip beside it and the page views among them) looks different with the focus on it.
    for (QToolButton* page : {static_cast<QToolButton*>(nullptr), w.ToolButton4}) {
        if (page)
            QTest::mouseClick(page, Qt::LeftButton);
        QList<QWidget*> stops;
        for (int i = 0; i < 40; ++i) {
            QWidget* f = QApplication::focusWidget();
            QVERIFY(f);
            if (!stops.contains(f))
                stops << f;
            QTest::keyClick(f, Qt::Key_Tab);
        }
        QStringList unmarked;
        for (QWidget* stop : stops)
            if (const QString wrong = StyledWindow::unmarked(stop, stop == w.ToolButton12 ? w.tb9 : w.ToolButton12);
                !wrong.isEmpty())
                unmarked << wrong;
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(", ")));
    }
}

void TestUnit1::toolbar_marksTheCurrentPage_whateverBroughtItUp()
{
    FreshDatabase db;
    ChooserAnswer chooser{QString()}; // the import's chooser, cancelled
    MsgRecorder boxes;
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto checked = [&w] {
        QStringList on;
        for (QAbstractButton* b : w.pageButtons->buttons())
            if (b->isChecked())
                on << b->objectName();
        return on;
    };
    QCOMPARE(checked(), QStringList{"ToolButton6"});
    for (QToolButton* b : {w.ToolButton11, w.ToolButton4, w.ToolButton1, w.ToolButton7, w.tb9, w.ToolButton6}) {
        QVERIFY(userClick(b));
        QCOMPARE(checked(), QStringList{b->objectName()});
        // A feature page brought up has the keyboard.
        const bool feature = b == w.ToolButton11 || b == w.ToolButton4 || b == w.ToolButton1;
        QVERIFY2(!feature || (QApplication::focusWidget() && w.pc1->currentWidget()->isAncestorOf(QApplication::focusWidget())),
                 qPrintable(b->objectName() + ": " +
                            (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("none"))));
        // The toolbar never holds the keyboard, so nothing but the current page looks lit.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    // A page brought up by a menu command is marked too.
    QVERIFY(userChoose(w.importAction));
    QCOMPARE(checked(), QStringList{"ToolButton4"});
}

void TestUnit1::dateField_oneTabStop_itsPartsByTheArrows()
{
    Clock::set(QDate(2026, 12, 14));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    QDateEdit* date = Controls::dateEdit(&window, "date");
    auto* after = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(date), static_cast<QWidget*>(after)})
        layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(date));
    // One Tab leaves it, whichever of its parts the cursor is in; one back-Tab returns.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(after));
    QTest::keyClick(after, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(date));
    // Its parts by the arrows: the year one up at the start, the day one up at the end.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(date->date(), QDate(2027, 12, 15));
    Clock::reset();
}

void TestUnit1::incomePage_dateFieldsToldApartByAScreenReader()
{
    FreshDatabase db;
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(userClick(w.ToolButton4));
    const auto name = [&w](const char* field) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(ui<QWidget>(w, field));
        return a ? a->text(QAccessible::Name) : QString();
    };
    QVERIFY2(name("td1").startsWith("起始日期"), qPrintable(name("td1")));
    QVERIFY2(name("td2").startsWith("结束日期"), qPrintable(name("td2")));
}

QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
