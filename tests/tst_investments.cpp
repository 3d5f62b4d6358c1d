// The investments page and its editor, driven through their buttons on a real database file.
#include "core/investments/Investments.h"
#include "core/investments/Reminders.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/pages/investments/MaturityReminder.h"
#include "gui/pages/investments/ReminderSettings.h"
#include "gui/pages/investments/Unit10.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/pages/ledger/TargetBar.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/NumericEdit.h"
#include "gui/widgets/StrGrid.h"
#include "gui/widgets/notifier/MsgFrm.h"
#include "support/Seams.h"

#include "core/util/Clock.h"
#include "core/util/Money.h"
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

// Every test runs on a fresh database, with the program's date pinned to 2026-05-20. That makes
// the editor's default dates predictable.
class TestInvestments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyTable_onlyTotalRow();
    void add_startingValuesAndTotals();
    void save_refusalsInOrder();
    void negativeReturn_lowersGreenTotal();
    void totalRow_cannotBeEditedOrDeleted();
    void edit_loadsAndChangesAllSixFields();
    void edit_recordDeletedMeanwhile();
    void delete_recomputesTotals();
    void reminder_clickOpensThePageWithTheRecord_closeAcknowledges_newDayLooksAgain();
    void reminderSettings_dialogWithinItsLimits();
    void reminder_byItselfOnceShownAndFree_andAtEachNewDay();

private:
    FreshDatabase* m_db = nullptr;
    Tdm* m_dm = nullptr;
    MsgRecorder* m_boxes = nullptr;
    // Inserts straight through the store, not through the editor. The maturity date is always
    // sixty days after the start date and the note is fixed; the edit test reads these values
    // back.
    qint64 add(const QString& name, double fin, double fout, const QDate& fda = QDate(2026, 5, 1));
    // Reads rows from 1 to the end, skipping the header row 0, so the total row is the last entry.
    static QStringList column(StrGrid* g, int col);
};

void TestInvestments::init()
{
    m_db = new FreshDatabase;
    m_dm = &m_db->dm();
    m_boxes = new MsgRecorder;
    Clock::set(QDate(2026, 5, 20));
}

void TestInvestments::cleanup()
{
    // Restores the real date so that no later test inherits the pinned one.
    Clock::reset();
    delete m_boxes;
    delete m_db;
}

qint64 TestInvestments::add(const QString& name, double fin, double fout, const QDate& fda)
{
    // The returned id is the value the grid keeps in its hidden column 7.
    return Investments::add(*m_dm,
                            {0, name, *Money::fromDouble(fin), *Money::fromDouble(fout), fda, fda.addDays(60), "备注"});
}

QStringList TestInvestments::column(StrGrid* g, int col)
{
    QStringList out;
    for (int r = 1; r < g->rowCountAll(); ++r)
        out << g->cell(col, r);
    return out;
}

void TestInvestments::emptyTable_onlyTotalRow()
{
    TForm1 w;
    userClick(w.ToolButton1);
    // ToolButton1 switches the main window to the investments page, tab index 5.
    QCOMPARE(w.pc1->currentIndex(), 5);
    // With no records, the grid still has the header row and the total row.
    QCOMPARE(ui<StrGrid>(w, "ng1")->rowCountAll(), 2);
    QCOMPARE(ui<StrGrid>(w, "ng1")->cell(0, 1), QString("汇总"));
    QCOMPARE(ui<StrGrid>(w, "ng1")->cell(4, 1), QString("0"));
    QCOMPARE(ui<StrGrid>(w, "ng1")->cell(5, 1), QString("0"));
    QCOMPARE(ui<StrGrid>(w, "ng1")->cellColor(4, 1), QColor(Qt::red));
    QCOMPARE(ui<StrGrid>(w, "ng1")->cellColor(5, 1), QColor(Qt::green));
    QVERIFY(ui<StrGrid>(w, "ng1")->colHidden(7));
    QCOMPARE(ui<StrGrid>(w, "ng1")->columnWidth(0), 50);
    const QStringList headers = {"序号", "投资日期", "项目名称", "到期日期", "投入金额", "到期收益", "备注", "ID号"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(ui<StrGrid>(w, "ng1")->cell(c, 0), headers[c]);
}

void TestInvestments::add_startingValuesAndTotals()
{
    QStringList start;
    double amount = 1000;
    // The lambda stands in for each modal editor. amount is captured by reference, so changing it
    // between the two clicks gives the second record 234.5 and 244.5. start is overwritten on each
    // opening, so the expected values show the second opening also begins fresh.
    ModalScript modal([&](QDialog* dialog) {
        auto* e = qobject_cast<TForm10*>(dialog);
        start = {e->windowTitle(),
                 e->sb1->text(),
                 e->rd->date().toString(Qt::ISODate),
                 e->rd2->date().toString(Qt::ISODate),
                 QString::number(e->re1->value()),
                 QString::number(e->re2->value()),
                 e->Edit1->text()};
        // Spaces around the name and the note are trimmed on save, as the grid shows.
        e->Edit1->setText("  余额宝 ");
        e->re1->setValue(amount);
        e->re2->setValue(amount + 10);
        e->Memo1->setPlainText(" 稳健 ");
        userClick(e->sb1);
        return e->result();
    });
    TForm1 w;
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton12"));
    amount = 234.5;
    userClick(ui<QToolButton>(w, "SpeedButton12"));
    // Starting state: today for the start date, and thirty days on (2026-05-20 to 2026-06-19) for
    // maturity; zero amounts and an empty name.
    QCOMPARE(start, (QStringList{"投资收益", "确定增加", "2026-05-20", "2026-06-19", "0", "0", ""}));
    QCOMPARE(m_boxes->texts(), (QStringList{"添加成功", "添加成功"}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 0), (QStringList{"1", "2", "汇总"}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 1), (QStringList{"2026-05-20", "2026-05-20", ""}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 2), (QStringList{"余额宝", "余额宝", ""}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 3), (QStringList{"2026-06-19", "2026-06-19", ""}));
    // The total row sums each amount column: 1000 + 234.5 = 1234.5, and 1010 + 244.5 = 1254.5. Its
    // date, name and note cells stay blank.
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 4), (QStringList{"1000", "234.5", "1234.5"}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 5), (QStringList{"1010", "244.5", "1254.5"}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 6), (QStringList{"稳健", "稳健", ""}));
    // The total row, row 3 here, carries no id.
    QCOMPARE(ui<StrGrid>(w, "ng1")->cell(7, 3), QString());
}

void TestInvestments::save_refusalsInOrder()
{
    TForm10 e;
    // Sets the editor up for adding without going through the page.
    e.whatdo = 1;
    e.setini();
    // The empty name is refused before the amount is looked at. The second click has a name but a
    // negative input, so the two refusals come in this order.
    userClick(e.sb1);
    e.Edit1->setText(QString(40, QChar(0x9879)));
    QCOMPARE(e.Edit1->text().size(), 30); // the name is held to what the store keeps
    e.re1->setValue(-0.01);
    userClick(e.sb1);
    QCOMPARE(m_boxes->texts(), (QStringList{"请输入一下投资项目的名称", "收入不能输入负的哦"}));
    QVERIFY(Investments::all(*m_dm).isEmpty());
    // A refusal stores nothing and leaves the dialog open.
    QCOMPARE(e.result(), int(QDialog::Rejected));
    // Zero is accepted; only a negative input is refused.
    e.re1->setValue(0);
    userClick(e.sb1);
    QCOMPARE(m_boxes->texts().last(), QString("添加成功"));
    QCOMPARE(Investments::all(*m_dm).first().name, QString(30, QChar(0x9879)));
}

void TestInvestments::negativeReturn_lowersGreenTotal()
{
    add("甲", 100, 150);
    ModalScript modal([](QDialog* dialog) {
        auto* e = qobject_cast<TForm10*>(dialog);
        e->Edit1->setText("亏损项目");
        e->re1->setValue(50);
        // A negative return is allowed. The return total becomes 150 - 20.25 = 129.75, while the
        // input total is 100 + 50 = 150.
        e->re2->setValue(-20.25);
        userClick(e->sb1);
        return e->result();
    });
    TForm1 w;
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton12"));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 5), (QStringList{"150", "-20.25", "129.75"}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 4).last(), QString("150"));
}

void TestInvestments::totalRow_cannotBeEditedOrDeleted()
{
    add("甲", 1, 2);
    // Any editor that opened would be rejected at once; shown staying empty proves none opened.
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userClick(w.ToolButton1);
    userDoubleClick(ui<StrGrid>(w, "ng1"), 1, 0);
    userClick(ui<QToolButton>(w, "SpeedButton14"));
    userClick(ui<QToolButton>(w, "SpeedButton13"));
    // A double-click and the edit button each give the same refusal, and delete gives its own.
    QCOMPARE(m_boxes->texts(), (QStringList{"本行不可编辑修改", "本行不可编辑修改", "选中行无数据可删除哦"}));
    QVERIFY(modal.shown.isEmpty());
}

void TestInvestments::edit_loadsAndChangesAllSixFields()
{
    // A start date of 2026-04-02 gives a maturity of 2026-06-01 through add's sixty days, which
    // the editor must load.
    const qint64 id = add("原项目", 300, 330, QDate(2026, 4, 2));
    QStringList loaded;
    ModalScript modal([&](QDialog* dialog) {
        auto* e = qobject_cast<TForm10*>(dialog);
        loaded = {e->Edit1->text(),
                  QString::number(e->re1->value()),
                  QString::number(e->re2->value()),
                  e->rd->date().toString(Qt::ISODate),
                  e->rd2->date().toString(Qt::ISODate),
                  e->Memo1->toPlainText(),
                  e->sb1->text(),
                  e->pubid};
        e->Edit1->setText("新项目");
        e->re1->setValue(301.5);
        e->re2->setValue(0);
        e->rd->setDate(QDate(2026, 4, 3));
        e->rd2->setDate(QDate(2026, 7, 3));
        e->Memo1->setPlainText("改过");
        userClick(e->sb1);
        return e->result();
    });
    TForm1 w;
    userClick(w.ToolButton1);
    ui<StrGrid>(w, "ng1")->selectDataRow(1);
    userClick(ui<QToolButton>(w, "SpeedButton14"));
    QCOMPARE(loaded, (QStringList{"原项目", "300", "330", "2026-04-02", "2026-06-01", "备注", "确定修改",
                                  QString::number(id)}));
    QCOMPARE(m_boxes->texts(), QStringList{"修改成功"});
    // The row keeps position 1 and its id, with all six editable fields changed.
    const QStringList row = {"1", "2026-04-03", "新项目", "2026-07-03", "301.5", "0", "改过", QString::number(id)};
    for (int c = 0; c < row.size(); ++c)
        QCOMPARE(ui<StrGrid>(w, "ng1")->cell(c, 1), row[c]);
}

void TestInvestments::edit_recordDeletedMeanwhile()
{
    const qint64 id = add("将被删", 5, 6);
    bool starting = false;
    int result = -2;
    ModalScript modal([&](QDialog* dialog) {
        auto* e = qobject_cast<TForm10*>(dialog);
        // With the record gone, the editor opens with starting values, checked against the pinned
        // date.
        starting = e->Edit1->text().isEmpty() && e->re1->value() == 0 && e->rd->date() == QDate(2026, 5, 20);
        e->Edit1->setText("x");
        userClick(e->sb1);
        result = e->result();
        return result;
    });
    TForm1 w;
    userClick(w.ToolButton1);
    // Removed after the page loaded, so the grid still shows the row.
    Investments::remove(*m_dm, id);
    userDoubleClick(ui<StrGrid>(w, "ng1"), 0, 1);
    QVERIFY(starting);
    QCOMPARE(m_boxes->texts(), QStringList{"未找到相应的记录"});
    QCOMPARE(result, int(QDialog::Rejected));
    // Saving does not recreate the missing record.
    QVERIFY(Investments::all(*m_dm).isEmpty());
}

void TestInvestments::delete_recomputesTotals()
{
    add("甲", 1000, 1100);
    add("乙", 234.5, 250);
    TForm1 w;
    userClick(w.ToolButton1);
    ui<StrGrid>(w, "ng1")->selectDataRow(1);
    // The first confirmation is answered No. The later one gets the recorder's reply once its
    // answers run out, and that reply lets the deletion go ahead.
    m_boxes->answers = {QMessageBox::No};
    userClick(ui<QToolButton>(w, "SpeedButton13"));
    QCOMPARE(m_boxes->seen[0].text, QString("确定要删除选定行数据吗?"));
    // After No: header, two records and total, nothing removed.
    QCOMPARE(ui<StrGrid>(w, "ng1")->rowCountAll(), 4);
    userClick(ui<QToolButton>(w, "SpeedButton13"));
    QCOMPARE(m_boxes->texts().last(), QString("删除完毕"));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 2), (QStringList{"乙", ""}));
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 4).last(), QString("234.5"));
    // Totals are recomputed from the remaining record alone.
    QCOMPARE(column(ui<StrGrid>(w, "ng1"), 5).last(), QString("250"));
}

void TestInvestments::reminder_clickOpensThePageWithTheRecord_closeAcknowledges_newDayLooksAgain()
{
    QTemporaryDir config;
    // On Linux, QSettings stores its files under XDG_CONFIG_HOME, so settings and acknowledgements
    // start empty in a temporary directory.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Clock::set(QDate(2026, 12, 13));
    const auto invest = [&](const QString& name, const QDate& maturity) {
        return Investments::add(*m_dm, {0, name, 10000, 12345600, QDate(2026, 1, 1), maturity, ""});
    };
    invest("长期理财", QDate(2027, 6, 30));
    const qint64 later = invest("月底到期", QDate(2026, 12, 15));
    const qint64 nearest = invest("明天到期", QDate(2026, 12, 14));
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    userClick(w.ToolButton11); // the user is on another page
    // Called directly rather than left to run on its own; it returns the popup, or null when there
    // is nothing to show.
    TMsgForm* popup = w.reminder->remind();
    QVERIFY(popup);
    // The record maturing in 2027 is outside the window and is not counted. The earliest of the
    // two is named.
    QCOMPARE(popup->L_Msg->text(), QString("有 2 笔投资即将到期，最早的「明天到期」将于 2026-12-14 到期"));
    QCOMPARE(popup->L_Caption->text(), QString("到期提醒"));
    QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    // Once a day at most.
    QVERIFY(!w.reminder->remind());
    // A click on the message, as the mouse makes it: the investments page, that record chosen.
    QTest::mouseClick(popup->L_Msg, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(w.pc1->currentIndex(), 5);
    StrGrid* grid = ui<StrGrid>(w, "ng1");
    // The current row's hidden id column identifies the nearest record.
    QCOMPARE(grid->currentCell(7), QString::number(nearest));
    QVERIFY(popup->isVisible());
    // Closed through its close area: acknowledged for the day.
    {
        // A point 10 pixels in from the top-right corner is clicked on whichever child lies there,
        // or on the popup itself, in that widget's coordinates.
        const QPoint corner(popup->width() - 10, 10);
        QWidget* target = popup->childAt(corner) ? popup->childAt(corner) : popup;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(popup, corner));
    }
    // Acknowledgement is stored per record id together with the day.
    QCOMPARE(Reminders::loadMemory().acknowledged.value(later).day, QDate(2026, 12, 13));
    // The next day (the program still running), both are due again; the maturity date of one is
    // then moved, which makes it due again the same day.
    Clock::set(QDate(2026, 12, 14));
    // On a new day, the previous day's acknowledgements no longer hold the records back.
    TMsgForm* next = w.reminder->remind();
    QVERIFY(next);
    QVERIFY(next->L_Msg->text().startsWith("有 2 笔投资即将到期"));
    QVERIFY(!w.reminder->remind());
    Investment moved = *Investments::find(*m_dm, later);
    moved.fda2 = QDate(2026, 12, 16);
    QVERIFY(Investments::update(*m_dm, moved));
    TMsgForm* again = w.reminder->remind();
    QVERIFY(again);
    // Only the moved record is listed; with a single record, the message gives its date and
    // expected return.
    QCOMPARE(again->L_Msg->text(), QString("「月底到期」将于 2026-12-16 到期，预计收回 1234.56"));
    // Switched off: nothing.
    Reminders::saveSettings({false, 3});
    Clock::set(QDate(2026, 12, 15));
    QVERIFY(!w.reminder->remind());
    // The popups are top-level windows, deleted here by the test.
    delete popup;
    delete next;
    delete again;
}

void TestInvestments::reminder_byItselfOnceShownAndFree_andAtEachNewDay()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Clock::set(QDate(2026, 12, 13));
    Investments::add(*m_dm, {0, "明天到期", 10000, 20000, QDate(2026, 1, 1), QDate(2026, 12, 14), ""});
    // The popups shown now.
    const auto popups = [] {
        QList<QWidget*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TMsgForm*>(top) && top->isVisible())
                shown << top;
        return shown;
    };
    TForm1 w;
    // A dialog open over the window when it shows: the reminder waits for it.
    QDialog busy(&w);
    busy.setModal(true);
    w.show();
    busy.show();
    QTest::qWait(1500);
    QVERIFY(popups().isEmpty());
    busy.close();
    // Once the dialog closes, the popup must appear within three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(popups().size(), 1, 3000);
    QWidget* first = popups().first();
    // The date changes while the program runs: a new reminder takes the place of the old one.
    Clock::set(QDate(2026, 12, 14));
    // The running program notices the new date and replaces the old popup, so one stays visible.
    QTRY_VERIFY_WITH_TIMEOUT(popups().size() == 1 && popups().first() != first, 3000);
    // Removes the popups, which no parent owns.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<TMsgForm*>(top))
            delete top;
}

void TestInvestments::reminderSettings_dialogWithinItsLimits()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QString seen;
    bool spinFollowsTheBox = false;
    bool tooLarge = false;
    ModalScript modal([&](QDialog* dialog) {
        auto* d = qobject_cast<ReminderSettings*>(dialog);
        // Records the title, switch, value and range as first shown.
        seen = QString("%1 %2 %3 %4..%5")
                   .arg(d->windowTitle())
                   .arg(d->remindersOn->isChecked())
                   .arg(d->daysAhead->value())
                   .arg(d->daysAhead->minimum())
                   .arg(d->daysAhead->maximum());
        // Typing a number past the range: the keystroke is refused, and the box says why.
        d->daysAhead->selectAll();
        // With the text selected, "4" replaces it, and "5" would make 45, so that keystroke is
        // refused and the value stays 4.
        QTest::keyClicks(d->daysAhead, "45");
        tooLarge = d->daysAhead->value() == 4 && QToolTip::text() == "请输入 0 到 30 之间的数";
        // setValue clamps to the maximum of 30.
        d->daysAhead->setValue(45); // kept to 30
        d->remindersOn->setChecked(false);
        // Unchecking the switch disables the day count.
        spinFollowsTheBox = !d->daysAhead->isEnabled();
        userClick(d->saveButton);
        return d->result();
    });
    TForm1 w;
    userChoose(w.remindersAction);
    QCOMPARE(modal.shown, QList<QString>{"ReminderSettings"});
    QCOMPARE(seen, QString("到期提醒设置 1 3 0..30"));
    QVERIFY(spinFollowsTheBox);
    QVERIFY(tooLarge);
    QCOMPARE(Reminders::loadSettings().enabled, false);
    // Both values are saved, the day count kept at 30 even though its box is disabled.
    QCOMPARE(Reminders::loadSettings().days, 30);
}

QTEST_MAIN(TestInvestments)
#include "tst_investments.moc"
