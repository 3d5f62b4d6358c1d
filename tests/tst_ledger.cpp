// The income ledger: sources, entries, the monthly listing and period query, the target and the chart,
// driven through the income page and its dialogs on a real database file, with the clock pinned.
#include "core/ledger/Ledger.h"
#include "core/ledger/Sources.h"
#include "core/ledger/Targets.h"
#include "core/store/FirstRun.h"
#include "core/store/SqliteFile.h"
#include "core/store/mydm.h"
#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/pages/ledger/TargetBar.h"
#include "gui/pages/ledger/Unit7.h"
#include "gui/pages/ledger/Unit8.h"
#include "gui/pages/ledger/Unit9.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/NumericEdit.h"
#include "gui/widgets/StrGrid.h"
#include "support/Seams.h"

#include "core/util/Clock.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <QGraphicsView>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

// Each test function gets a new database, a new message recorder and a clock pinned to 15 March
// 2026 from init, all undone in cleanup; the tests drive TForm1 by clicks, then read its widgets
// back by name through ui<>.
class TestLedger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyMonth_onlyTotalRowAndNoProgress();
    void listing_textFormsAndExactTotal();
    void entryDatedTomorrow_outsideListingInsideDefaultQuery();
    void query_bothEndsCountAndReversedPeriodIsEmpty();
    void totalRow_cannotBeEditedOrDeleted();
    void add_registersTrimmedSourceOnceAndStoresExactAmount();
    void add_refusalsInOrderWriteNothing();
    void add_closeSavesNothingAndListsMonthAgain();
    void edit_loadsAndSavesAllFourFields();
    void edit_entryDeletedMeanwhile();
    void delete_removesOnlyThatEntryAndRenumbers();
    void sources_dialog();
    void target_bar_data();
    void target_bar();
    void target_dialog_offersStoredOr100AndAnswersAddThenChange();
    void chart_twelveMonths_data();
    void chart_twelveMonths();
    void chart_sumsWholeMonthsInclusive();
    void totals_exactWhereDoublesGoWrong_data();
    void totals_exactWhereDoublesGoWrong();
    void amounts_rightAlignedAndColumnWidensToFit();
    void chart_marksInFullDigitsAndRoundTicks();
    void chart_twelveLargeMonths_marksKeepToTheirBars();
    void chart_barTooltipStaysWhileThePointerRests();
    void chart_everyMonthLabelledAtEveryWidth();
    void longQuery_readOffTheWindowThread_cancelKeepsTheGrid();
    void opening_aFailedReadIsReportedAndTheNextOpeningLists();
    void opening_showsTheReadingAheadOnlyWhileTheFileIsUnchanged_data();
    void opening_showsTheReadingAheadOnlyWhileTheFileIsUnchanged();

private:
    // Owned raw pointers, made anew in init and deleted in cleanup, so every test function starts
    // with an empty database and no recorded boxes.
    FreshDatabase* m_db = nullptr;
    Tdm* m_dm = nullptr;
    // Records every message box shown, in order; tests read texts() and seen, and may preset
    // answers before a click that asks.
    MsgRecorder* m_boxes = nullptr;
    // Writes one entry through Ledger, past the dialogs. The amount goes through Money::fromDouble
    // and is dereferenced, so it must be convertible. The id returned is the one Ledger::add
    // gives.
    qint64 add(const QString& fin, double amount, const QDate& day, const QString& dem = QString());
    // Returns one grid column from row 1 to the last row, so the headers in row 0 are left out and
    // the total row is kept.
    QStringList column(TForm1& w, int col);
};

// Runs before every test function. The expected months and default periods below all rest on the
// pinned day.
void TestLedger::init()
{
    m_db = new FreshDatabase;
    m_dm = &m_db->dm();
    m_boxes = new MsgRecorder;
    // With today on 15 March, the month listed is March 2026 and the default query ends on the
    // 16th.
    Clock::set(QDate(2026, 3, 15));
}

// Clock::reset comes first; then the recorder and the database are freed.
void TestLedger::cleanup()
{
    Clock::reset();
    delete m_boxes;
    delete m_db;
}

qint64 TestLedger::add(const QString& fin, double amount, const QDate& day, const QString& dem)
{
    // The braces fill the record as id, source, amount, date, remark. Id is given as 0, and the
    // stored id comes back.
    return Ledger::add(*m_dm, {0, fin, *Money::fromDouble(amount), day, dem});
}

QStringList TestLedger::column(TForm1& w, int col)
{
    QStringList out;
    // rowCountAll is read again on each pass, and r starts at 1 to skip the header row.
    for (int r = 1; r < ui<StrGrid>(w, "fg1")->rowCountAll(); ++r)
        out << ui<StrGrid>(w, "fg1")->cell(col, r);
    return out;
}

// A February entry must stay out of the March listing. That leaves only the header and the total
// row. The total shows 0 in red, the ID column is hidden and the target bar is at 0 percent.
void TestLedger::emptyMonth_onlyTotalRowAndNoProgress()
{
    add("上月", 50, QDate(2026, 2, 28));
    TForm1 w;
    userClick(w.ToolButton4);
    // Pressing ToolButton4 makes index 4 of pc1 current.
    QCOMPARE(w.pc1->currentIndex(), 4);
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 2);
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(0, 1), QString("汇总"));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 1), QString("0"));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(5, 1), QString());
    QCOMPARE(ui<StrGrid>(w, "fg1")->cellColor(3, 1), QColor(Qt::red));
    QVERIFY(ui<StrGrid>(w, "fg1")->colHidden(5));
    QCOMPARE(ui<TargetBar>(w, "pp1")->percent(), 0);
    // Row 0 holds the six headers; column 5, the ID column, is the one found hidden above.
    const QStringList headers = {"序号", "入账日期", "收入来源", "收入金额", "备注", "ID"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(ui<StrGrid>(w, "fg1")->cell(c, 0), headers[c]);
}

// As doubles, 0.1 + 0.2 is 0.30000000000000004. The total 12.8, and 0.3 after a removal, show the
// sum is kept exact. Rows follow the order of adding, not date order. The padded ' 任务 ' is shown
// trimmed.
void TestLedger::listing_textFormsAndExactTotal()
{
    const qint64 a = add("广告", 0.1, QDate(2026, 3, 1), "第一笔");
    const qint64 b = add(" 任务 ", 0.2, QDate(2026, 3, 15));
    add("任务", 12.5, QDate(2026, 3, 10));
    TForm1 w;
    userClick(w.ToolButton4);
    QCOMPARE(column(w, 0), (QStringList{"1", "2", "3", "汇总"}));
    QCOMPARE(column(w, 1), (QStringList{"2026-03-01", "2026-03-15", "2026-03-10", ""}));
    QCOMPARE(column(w, 2), (QStringList{"广告", "任务", "任务", ""}));
    QCOMPARE(column(w, 3), (QStringList{"0.1", "0.2", "12.5", "12.8"}));
    QCOMPARE(column(w, 4), (QStringList{"第一笔", "", "", ""}));
    // Only the first two ids are compared, as a and b.
    QCOMPARE(column(w, 5).mid(0, 2), (QStringList{QString::number(a), QString::number(b)}));

    // Removes id 3, which the test takes to be the third entry added to this fresh database.
    // listcount then relists, so the total drops to 0.1 + 0.2.
    Ledger::remove(*m_dm, 3);
    w.incomePage()->listcount();
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 3), QString("0.3"));
}

// The listing stops at today, while the default query runs from the 1st to the 16th. So an entry
// dated the 16th shows only after sb1 runs the query. The query ends with 查询完毕 and a total of 5 +
// 7 = 12.
void TestLedger::entryDatedTomorrow_outsideListingInsideDefaultQuery()
{
    add("明天", 5, QDate(2026, 3, 16));
    add("今天", 7, QDate(2026, 3, 15));
    TForm1 w;
    userClick(w.ToolButton4);
    QCOMPARE(ui<QDateEdit>(w, "td1")->date(), QDate(2026, 3, 1));
    QCOMPARE(ui<QDateEdit>(w, "td2")->date(), QDate(2026, 3, 16));
    QCOMPARE(column(w, 2), (QStringList{"今天", ""}));
    userClick(ui<QToolButton>(w, "sb1"));
    QCOMPARE(column(w, 2), (QStringList{"明天", "今天", ""}));
    // With two entries listed, the total row is row 3.
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 3), QString("12"));
    QCOMPARE(m_boxes->texts(), QStringList{"查询完毕"});
    // The query also leaves the ID column hidden.
    QVERIFY(ui<StrGrid>(w, "fg1")->colHidden(5));
}

// Both ends of a period count: 28 February to 1 March picks exactly two entries, totalling 1 + 2 =
// 3. The query leaves the target bar where the month listing put it.
void TestLedger::query_bothEndsCountAndReversedPeriodIsEmpty()
{
    add("二月底", 1, QDate(2026, 2, 28));
    add("三月初", 2, QDate(2026, 3, 1));
    add("三月五", 4, QDate(2026, 3, 5));
    TForm1 w;
    userClick(w.ToolButton4);
    QCOMPARE(column(w, 2), (QStringList{"三月初", "三月五", ""}));
    const int barBefore = ui<TargetBar>(w, "pp1")->state().position;
    ui<QDateEdit>(w, "td1")->setDate(QDate(2026, 2, 28));
    ui<QDateEdit>(w, "td2")->setDate(QDate(2026, 3, 1));
    userClick(ui<QToolButton>(w, "sb1"));
    QCOMPARE(column(w, 2), (QStringList{"二月底", "三月初", ""}));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 3), QString("3"));
    QCOMPARE(ui<TargetBar>(w, "pp1")->state().position, barBefore);

    // A start after the end gives an empty result, with only the total 0, but the notice still
    // comes.
    ui<QDateEdit>(w, "td1")->setDate(QDate(2026, 3, 5));
    ui<QDateEdit>(w, "td2")->setDate(QDate(2026, 3, 1));
    userClick(ui<QToolButton>(w, "sb1"));
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 2);
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 1), QString("0"));
    QCOMPARE(m_boxes->texts().last(), QString("查询完毕"));
}

// Four attempts, each refused with a message and none opening a dialog. The script rejects at once
// and would record any dialog in shown. The attempts are a double-click on the grid, edit and
// delete on the grid as listed, then edit with nothing selected.
void TestLedger::totalRow_cannotBeEditedOrDeleted()
{
    add("广告", 3, QDate(2026, 3, 2));
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userClick(w.ToolButton4);
    userDoubleClick(ui<StrGrid>(w, "fg1"), 1, 0);
    userClick(ui<QToolButton>(w, "SpeedButton6"));
    userClick(ui<QToolButton>(w, "SpeedButton4"));
    ui<StrGrid>(w, "fg1")->clearSelection();
    userClick(ui<QToolButton>(w, "SpeedButton6"));
    QCOMPARE(m_boxes->texts(),
             (QStringList{"本行不可编辑修改", "本行不可编辑修改", "选中行无数据可删除哦", "本行不可编辑修改"}));
    QVERIFY(modal.shown.isEmpty());
}

// The add dialog is run twice. Each time the source box offers the registered names with none
// chosen, the date defaults to today and the amount to 0. The padded '  威客任务 \t' is stored trimmed
// and registered once, though added twice. 1234.5678 is stored as the integer 12345678.
void TestLedger::add_registersTrimmedSourceOnceAndStoresExactAmount()
{
    Sources::registerName(*m_dm, "工资");
    Sources::registerName(*m_dm, "兼职");
    QStringList offered;
    int chosen = 0;
    int round = 0;
    // The script stands in for the modal dialog. Its checks sit inside an inner lambda, so a
    // failing QCOMPARE returns from that lambda alone and the script can still return an int. It
    // then fills the fields and presses sb1.
    ModalScript modal([&](QDialog* dialog) {
        auto* e = qobject_cast<TForm7*>(dialog);
        offered.clear();
        for (int i = 0; i < e->fc1->count(); ++i)
            offered << e->fc1->itemText(i);
        chosen = e->fc1->currentIndex();
        [&] {
            QCOMPARE(e->windowTitle(), QString("新增一笔"));
            QCOMPARE(e->sb1->text(), QString("确定增加"));
            QCOMPARE(e->rd->date(), QDate(2026, 3, 15));
            QCOMPARE(e->re1->value(), 0.0);
            QVERIFY(e->fc1->currentText().isEmpty());
        }();
        e->fc1->setEditText("  威客任务 \t");
        // Round 0 saves 1234.5678 with a padded remark. Round 1 saves 0 with none, so a zero
        // amount is accepted.
        e->re1->setValue(round == 0 ? 1234.5678 : 0);
        e->rd->setDate(QDate(2026, 3, 3));
        e->Memo1->setPlainText(round == 0 ? " 设计稿 " : "");
        ++round;
        userClick(e->sb1);
        return e->result();
    });
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton3"));
    userClick(ui<QToolButton>(w, "SpeedButton3"));
    // offered holds what the second opening showed, so it already includes the source the first
    // add registered, after the two registered at the start.
    QCOMPARE(offered, (QStringList{"工资", "兼职", "威客任务"}));
    QCOMPARE(chosen, -1);
    QCOMPARE(m_boxes->texts(), (QStringList{"添加成功", "添加成功"}));
    QCOMPARE(Sources::names(*m_dm), (QStringList{"工资", "兼职", "威客任务"}));
    // The two entries dated 3 March come before the total row; the remark was stored trimmed.
    QCOMPARE(column(w, 3), (QStringList{"1234.5678", "0", "1234.5678"}));
    QCOMPARE(column(w, 4).first(), QString("设计稿"));
    // Both entries share 3 March; stored[0] is expected to be the first one added.
    const auto stored = Ledger::between(*m_dm, QDate(2026, 3, 3), QDate(2026, 3, 3));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].fm, qint64(12345678));
    QCOMPARE(stored[0].fin, QString("威客任务"));
}

// The dialog is used on its own, with whatdo 1 and setini, and no window. Three presses of sb1
// meet three checks in turn: empty source, negative amount, a source of 51 characters. None writes
// a source or an entry, and the dialog ends rejected.
void TestLedger::add_refusalsInOrderWriteNothing()
{
    TForm7 e;
    e.whatdo = 1;
    e.setini();
    userClick(e.sb1);
    e.fc1->setEditText("来源");
    e.re1->setValue(-0.01);
    userClick(e.sb1);
    // 51 is one past the limit of 50 that the message names. The amount is set back to 1, so only
    // the length can refuse.
    e.fc1->setEditText(QString(51, 'x'));
    e.re1->setValue(1);
    userClick(e.sb1);
    QCOMPARE(m_boxes->texts(),
             (QStringList{"请选择或输入一下收入来源", "收入不能输入负的哦", "收入来源名称不能超过50个字符"}));
    QVERIFY(Sources::names(*m_dm).isEmpty());
    QVERIFY(Ledger::between(*m_dm, QDate(2000, 1, 1), QDate(2100, 1, 1)).isEmpty());
    QCOMPARE(e.result(), int(QDialog::Rejected));
}

// SpeedButton2 closes the dialog without saving. The page then lists the current month again,
// dropping the wider query that had shown last year's entry, and no source is registered.
void TestLedger::add_closeSavesNothingAndListsMonthAgain()
{
    add("本月", 1, QDate(2026, 3, 2));
    add("去年", 1, QDate(2025, 3, 2));
    ModalScript modal([](QDialog* dialog) {
        auto* e = qobject_cast<TForm7*>(dialog);
        e->fc1->setEditText("不保存");
        e->re1->setValue(9);
        userClick(e->SpeedButton2);
        return e->result();
    });
    TForm1 w;
    userClick(w.ToolButton4);
    ui<QDateEdit>(w, "td1")->setDate(QDate(2025, 1, 1));
    userClick(ui<QToolButton>(w, "sb1"));
    // Header, two entries and total make four rows.
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 4);
    userClick(ui<QToolButton>(w, "SpeedButton3"));
    QCOMPARE(column(w, 2), (QStringList{"本月", ""}));
    QVERIFY(Sources::names(*m_dm).isEmpty());
}

// The edit dialog loads all four fields of the selected row, with the button text 确定修改, whatdo 2
// and pubid set to the row's id. Saving rewrites the same row in place under the same id, empties
// the remark and registers the new source.
void TestLedger::edit_loadsAndSavesAllFourFields()
{
    add("旧来源", 8.25, QDate(2026, 3, 4), "旧备注");
    QStringList loaded;
    ModalScript modal([&](QDialog* dialog) {
        auto* e = qobject_cast<TForm7*>(dialog);
        loaded = {e->fc1->currentText(),
                  QString::number(e->re1->value()),
                  e->rd->date().toString(Qt::ISODate),
                  e->Memo1->toPlainText(),
                  e->sb1->text(),
                  QString::number(e->whatdo),
                  e->pubid};
        e->fc1->setEditText("新来源");
        e->re1->setValue(9.75);
        e->rd->setDate(QDate(2026, 3, 6));
        e->Memo1->setPlainText("");
        userClick(e->sb1);
        return e->result();
    });
    TForm1 w;
    userClick(w.ToolButton4);
    // The ID cell is read before the edit, so the row can be matched afterwards.
    const QString id = ui<StrGrid>(w, "fg1")->cell(5, 1);
    ui<StrGrid>(w, "fg1")->selectDataRow(1);
    userClick(ui<QToolButton>(w, "SpeedButton6"));
    QCOMPARE(loaded, (QStringList{"旧来源", "8.25", "2026-03-04", "旧备注", "确定修改", "2", id}));
    QCOMPARE(m_boxes->texts(), QStringList{"修改成功"});
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(1, 1), QString("2026-03-06"));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(2, 1), QString("新来源"));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 1), QString("9.75"));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(4, 1), QString());
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(5, 1), id);
    QVERIFY(Sources::names(*m_dm).contains("新来源"));
}

// The entry is removed after it was listed, so the double-click opens a blank dialog. Saving then
// answers 未找到相应的记录 and rejects. The typed source is registered anyway, and the grid is relisted
// with no entries: header and total only.
void TestLedger::edit_entryDeletedMeanwhile()
{
    const qint64 id = add("来源", 5, QDate(2026, 3, 4), "备注");
    bool blank = false;
    int result = -2;
    ModalScript modal([&](QDialog* dialog) {
        auto* e = qobject_cast<TForm7*>(dialog);
        blank = e->fc1->currentText().isEmpty() && e->re1->value() == 0 && e->Memo1->toPlainText().isEmpty();
        e->fc1->setEditText("补登来源");
        e->re1->setValue(3);
        userClick(e->sb1);
        result = e->result();
        return result;
    });
    TForm1 w;
    userClick(w.ToolButton4);
    Ledger::remove(*m_dm, id);
    userDoubleClick(ui<StrGrid>(w, "fg1"), 0, 1);
    QVERIFY(blank);
    QCOMPARE(m_boxes->texts(), QStringList{"未找到相应的记录"});
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(Sources::names(*m_dm), QStringList{"补登来源"});
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 2);
}

// The first delete is answered No and leaves all five rows. The second press, with no further No
// set, removes only 乙, numbers the rows from 1 again and leaves a total of 1 + 4 = 5.
void TestLedger::delete_removesOnlyThatEntryAndRenumbers()
{
    add("甲", 1, QDate(2026, 3, 1));
    add("乙", 2, QDate(2026, 3, 2));
    add("丙", 4, QDate(2026, 3, 3));
    TForm1 w;
    userClick(w.ToolButton4);
    ui<StrGrid>(w, "fg1")->selectDataRow(2);
    m_boxes->answers = {QMessageBox::No};
    userClick(ui<QToolButton>(w, "SpeedButton4"));
    QCOMPARE(m_boxes->seen[0].caption, QString("删除确认"));
    QCOMPARE(m_boxes->seen[0].text, QString("确定要删除选定行数据吗?"));
    // Header, three entries and total.
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 5);
    ui<StrGrid>(w, "fg1")->selectDataRow(2);
    userClick(ui<QToolButton>(w, "SpeedButton4"));
    QCOMPARE(m_boxes->texts().last(), QString("删除完毕"));
    QCOMPARE(column(w, 0), (QStringList{"1", "2", "汇总"}));
    QCOMPARE(column(w, 2), (QStringList{"甲", "丙", ""}));
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, 3), QString("5"));
}

// First, opened through N2 on an empty list, delete with a row selected says nothing was chosen.
// Then the dialog is used directly. ' 工资 ' and '工资' register one name, so the grid has a header
// and two names. A delete answered No keeps both; the next removes 工资 and renumbers.
void TestLedger::sources_dialog()
{
    ModalScript modal([&](QDialog* dialog) {
        auto* d = qobject_cast<Tnewlb*>(dialog);
        d->ag1->selectDataRow(1);
        userClick(d->SpeedButton1);
        return int(QDialog::Rejected);
    });
    TForm1 w;
    userChoose(w.N2);
    QCOMPARE(modal.shown, QList<QString>{"Tnewlb"});
    QCOMPARE(m_boxes->texts(), QStringList{"没有选定任何内容，无法删除"});

    Tnewlb d;
    Sources::registerName(*m_dm, " 工资 ");
    Sources::registerName(*m_dm, "工资");
    Sources::registerName(*m_dm, "兼职");
    add("工资", 10, QDate(2026, 3, 1));
    d.readlb();
    QCOMPARE(d.windowTitle(), QString("收入类别维护"));
    QCOMPARE(d.ag1->rowCountAll(), 3);
    QCOMPARE(d.ag1->cell(1, 1), QString("工资"));
    d.ag1->selectDataRow(1);
    m_boxes->answers = {QMessageBox::No};
    userClick(d.SpeedButton1);
    // Two boxes so far: the refusal from the first part and this confirmation, answered No.
    QCOMPARE(m_boxes->seen.size(), 2);
    QCOMPARE(Sources::names(*m_dm).size(), 2);
    userClick(d.SpeedButton1);
    QCOMPARE(m_boxes->texts().last(), QString("删除完毕"));
    QCOMPARE(Sources::names(*m_dm), QStringList{"兼职"});
    QCOMPARE(d.ag1->cell(0, 1), QString("1"));
    // Entries keep their source.
    QCOMPARE(Ledger::between(*m_dm, QDate(2026, 3, 1), QDate(2026, 3, 1)).first().fin, QString("工资"));
}

// Each row gives the stored target (-1 for none), the month's total and the bar's range, position
// and percent. The percent is cut, not rounded: 99.99 of 100 is 99, 69.5 is 69, 50.5 of 100.9 is
// 50.05 and shows 50. Over the target it stops at 100. A target below 1, a negative one or none
// gives a 0 to 0 bar.
void TestLedger::target_bar_data()
{
    QTest::addColumn<double>("target"); // negative: none stored
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("percent");
    QTest::newRow("no target") << -1.0 << 50.0 << 0 << 0 << 0;
    QTest::newRow("target below one") << 0.5 << 50.0 << 0 << 0 << 0;
    QTest::newRow("99.99 of 100") << 100.0 << 99.99 << 100 << 99 << 99;
    QTest::newRow("150 of 100") << 100.0 << 150.0 << 100 << 100 << 100;
    QTest::newRow("50.5 of 100.9") << 100.9 << 50.5 << 100 << 50 << 50;
    QTest::newRow("69.5 of 100") << 100.0 << 69.5 << 100 << 69 << 69;
    QTest::newRow("negative target") << -500.0 << 20.0 << 0 << 0 << 0;
}

// An April entry of 1000 is added every time, so only March's total may count toward March's
// target.
void TestLedger::target_bar()
{
    QFETCH(double, target);
    QFETCH(double, total);
    QFETCH(int, maximum);
    QFETCH(int, position);
    QFETCH(int, percent);
    // -1 is the row meaning no target; the negative-target row's -500 is saved.
    if (target != -1.0)
        Targets::save(*m_dm, "2026", "03", target);
    if (total > 0)
        add("收入", total, QDate(2026, 3, 15));
    add("下月", 1000, QDate(2026, 4, 1));
    TForm1 w;
    userClick(w.ToolButton4);
    QCOMPARE(ui<TargetBar>(w, "pp1")->state().minimum, 0);
    QCOMPARE(ui<TargetBar>(w, "pp1")->state().maximum, maximum);
    QCOMPARE(ui<TargetBar>(w, "pp1")->state().position, position);
    QCOMPARE(ui<TargetBar>(w, "pp1")->percent(), percent);
    // The bar's text is the percent followed by a percent sign.
    QCOMPARE(ui<TargetBar>(w, "pp1")->text(), QString::number(percent) + "%");
}

// The target dialog offers 100 when the month has none, and the stored value otherwise. Year and
// month come from the clock, and Edit1 is not enabled. The first save answers 添加成功 (200 of 250 is
// 80 percent), the second 修改成功 (200 of 400 is 50). The third, by SpeedButton2, saves nothing.
void TestLedger::target_dialog_offersStoredOr100AndAnswersAddThenChange()
{
    QList<double> offered;
    QStringList yearMonth;
    double toSave = 250;
    bool save = true;
    ModalScript modal([&](QDialog* dialog) {
        auto* d = qobject_cast<TForm8*>(dialog);
        offered << d->re1->value();
        yearMonth = {d->Edit1->text(), d->Edit2->text(), d->Edit1->isEnabled() ? "on" : "off"};
        d->re1->setValue(toSave);
        userClick(save ? d->SpeedButton1 : d->SpeedButton2);
        return d->result();
    });
    add("收入", 200, QDate(2026, 3, 2));
    TForm1 w;
    userClick(w.ToolButton4);
    // td1 is moved away, so the test can see that the period is back to 1 to 16 March afterwards.
    ui<QDateEdit>(w, "td1")->setDate(QDate(2020, 1, 1));
    userClick(ui<QToolButton>(w, "SpeedButton5"));
    QCOMPARE(yearMonth, (QStringList{"2026", "03", "off"}));
    QCOMPARE(ui<TargetBar>(w, "pp1")->percent(), 80);
    toSave = 400;
    userClick(ui<QToolButton>(w, "SpeedButton5"));
    save = false;
    toSave = 1;
    userClick(ui<QToolButton>(w, "SpeedButton5"));
    QCOMPARE(offered, (QList<double>{100, 250, 400}));
    QCOMPARE(m_boxes->texts(), (QStringList{"添加成功", "修改成功"}));
    QCOMPARE(ui<TargetBar>(w, "pp1")->percent(), 50);
    QCOMPARE(ui<QDateEdit>(w, "td1")->date(), QDate(2026, 3, 1));
    QCOMPARE(ui<QDateEdit>(w, "td2")->date(), QDate(2026, 3, 16));
    {
        // One mymb row after an add and a change, so the change rewrote the row. The scope closes
        // the session before the page is brought up again.
        DbSession db(*m_dm);
        QCOMPARE(db->select("SELECT * FROM mymb").size(), 1);
    }
    // A new month starts without a target.
    Clock::set(QDate(2026, 4, 1));
    // The same window, brought up on 1 April, reads that month's target, so the bar shows 0.
    userClick(w.ToolButton4);
    QCOMPARE(ui<TargetBar>(w, "pp1")->percent(), 0);
}

// For each pinned day the twelve bars run from eleven months back to the current month, labelled
// year.month without padding. 29 February 2024 checks that counting back past a leap day gives
// March 2023 to February 2024.
void TestLedger::chart_twelveMonths_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("January") << QDate(2016, 1, 20) << "2015.2"
                             << "2016.1";
    QTest::newRow("March") << QDate(2016, 3, 31) << "2015.4"
                           << "2016.3";
    QTest::newRow("December") << QDate(2015, 12, 1) << "2015.1"
                              << "2015.12";
    QTest::newRow("29 February") << QDate(2024, 2, 29) << "2023.3"
                                 << "2024.2";
}

// With an empty ledger every bar is 0 and every mark '0'. The single bar set, its label, the
// title, the legend and the category axis are checked as made on the first click of tab 1 of fpc.
void TestLedger::chart_twelveMonths()
{
    QFETCH(QDate, today);
    QFETCH(QString, first);
    QFETCH(QString, last);
    Clock::set(today);
    TForm1 w;
    userClick(w.ToolButton4);
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    QCOMPARE(w.incomePage()->Chart1->series()->barSets().size(), 1);
    QBarSet* set = w.incomePage()->Chart1->series()->barSets().first();
    QCOMPARE(set->label(), QString("你好吗"));
    QCOMPARE(set->count(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(set->at(i), 0.0);
    auto* axis = qobject_cast<QBarCategoryAxis*>(w.incomePage()->Chart1->series()->attachedAxes().first());
    QCOMPARE(axis->categories().size(), 12);
    QCOMPARE(axis->categories().first(), first);
    QCOMPARE(axis->categories().last(), last);
    QCOMPARE(w.incomePage()->Chart1->chart()->title(), QString("近期收益统计图"));
    QVERIFY(w.incomePage()->Chart1->chart()->legend()->isVisible());
    QCOMPARE(w.incomePage()->Chart1->marks(), QStringList(12, "0"));
}

// Pinned on 10 March 2024, the bars run from April 2023 to March 2024. Sums cover whole months
// with both ends counted, so 31 March counts in the chart though the listing stops at today. The
// last bar is 2 + 4 = 6, and February's bar, index 10, is 1.5.
void TestLedger::chart_sumsWholeMonthsInclusive()
{
    Clock::set(QDate(2024, 3, 10));
    add("a", 1.5, QDate(2024, 2, 29));  // last day of a leap February
    add("b", 2, QDate(2024, 3, 1));     // first day of March
    add("c", 4, QDate(2024, 3, 31));    // later this month: in the chart, not in the listing
    add("d", 8, QDate(2023, 3, 31));    // thirteen months back: outside
    add("e", 16, QDate(2023, 4, 1));    // the oldest bar
    add("f", 0.25, QDate(2023, 2, 28)); // outside
    TForm1 w;
    userClick(w.ToolButton4);
    // The total row is the last row; only the entry of 1 March, for 2, falls between the 1st and
    // the 10th.
    QCOMPARE(ui<StrGrid>(w, "fg1")->cell(3, ui<StrGrid>(w, "fg1")->rowCountAll() - 1), QString("2"));
    // The chart is made when its tab first comes up, with the sums read as the page was brought up.
    QVERIFY(!w.incomePage()->Chart1);
    // Added after the page came up, so the chart made below must not include it.
    add("g", 100, QDate(2024, 3, 2));
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    QBarSet* set = w.incomePage()->Chart1->series()->barSets().first();
    QCOMPARE(set->at(0), 16.0);
    QCOMPARE(set->at(10), 1.5);
    QCOMPARE(set->at(11), 6.0);

    // Not refreshed by an add until the page is brought up again.
    w.incomePage()->listcount();
    QCOMPARE(w.incomePage()->Chart1->series()->barSets().first()->at(11), 6.0);
    // Bringing the page up again and reopening the tab reads the sums anew: 6 + 100 = 106.
    userClick(w.ToolButton4);
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    QCOMPARE(w.incomePage()->Chart1->series()->barSets().first()->at(11), 106.0);
}

// Sums that doubles get wrong. 0.1 + 0.2 + 0.3 gives 0.6000000000000001; ten additions of 0.1 give
// 0.9999999999999999; 999999999999.0001 needs sixteen significant digits. At the scale the add
// test shows (1234.5678 stored as 12345678), 1000 times 1e12 is 1e19 units, past the signed 64-bit
// limit of about 9.22e18.
void TestLedger::totals_exactWhereDoublesGoWrong_data()
{
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<QString>("total");
    QTest::newRow("tenths") << QList<double>{0.1, 0.2, 0.3} << "0.6";
    QTest::newRow("large and small") << QList<double>{5000000, 1799.3451} << "5001799.3451";
    QTest::newRow("ten of 0.1") << QList<double>(10, 0.1) << "1";
    QTest::newRow("beyond a double's digits") << QList<double>{999999999999, 0.0001} << "999999999999.0001";
    QTest::newRow("cancelling") << QList<double>{-0.7, 0.1, 0.6} << "0";
    QTest::newRow("more than 64 bits hold") << QList<double>(1000, 1e12) << "1000000000000000";
}

// The total is checked twice: from the month listing and again after sb1 runs the query, so both
// ways of summing stay exact.
void TestLedger::totals_exactWhereDoublesGoWrong()
{
    QFETCH(QList<double>, amounts);
    QFETCH(QString, total);
    for (double a : amounts)
        add("来源", a, QDate(2026, 3, 2));
    TForm1 w;
    userClick(w.ToolButton4);
    auto* fg1 = ui<StrGrid>(w, "fg1");
    QCOMPARE(fg1->cell(3, fg1->rowCountAll() - 1), total);
    userClick(ui<QToolButton>(w, "sb1"));
    QCOMPARE(fg1->cell(3, fg1->rowCountAll() - 1), total);
}

// Every amount is right-aligned, and column 3 is wide enough for the widest. The total
// 999999999.9999 + 13395.4321 = 1000013395.4320 shows as 1000013395.432, with the trailing zero
// dropped.
void TestLedger::amounts_rightAlignedAndColumnWidensToFit()
{
    add("来源", 999999999.9999, QDate(2026, 3, 2));
    add("来源", 13395.4321, QDate(2026, 3, 3));
    TForm1 w;
    w.resize(1000, 700);
    w.show();
    userClick(w.ToolButton4);
    auto* fg1 = ui<StrGrid>(w, "fg1");
    const QFontMetrics metrics(fg1->font());
    const int last = fg1->rowCountAll() - 1;
    QCOMPARE(fg1->cell(3, last), QString("1000013395.432"));
    for (int r = 1; r <= last; ++r) {
        // Grid row r is model row r - 1, since the grid's header row has no model row.
        QVERIFY2(fg1->columnWidth(3) > metrics.horizontalAdvance(fg1->cell(3, r)), qPrintable(fg1->cell(3, r)));
        QCOMPARE(fg1->model()->index(r - 1, 3).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    }
    // Never narrower than the listing's own width, however short the amounts.
    Ledger::remove(*m_dm, 1);
    Ledger::remove(*m_dm, 2);
    userClick(w.ToolButton4);
    // 64 is the width the column keeps when no amount needs more.
    QCOMPARE(fg1->columnWidth(3), 64);
    // Column 0 stays in view when the grid scrolls sideways.
    fg1->setColWidth(2, 3000);
    // processEvents lets the new width reach the scroll bar's range before the bar is moved to its
    // end.
    QApplication::processEvents();
    fg1->horizontalScrollBar()->setValue(fg1->horizontalScrollBar()->maximum());
    QVERIFY(fg1->horizontalScrollBar()->value() > 0);
    QVERIFY(fg1->frozenColumn()->isVisible());
    // The frozen copy lies against the left frame, as wide as column 0, with column 1 hidden in
    // it.
    QCOMPARE(fg1->frozenColumn()->geometry().left(), fg1->frameWidth());
    QCOMPARE(fg1->frozenColumn()->columnWidth(0), fg1->columnWidth(0));
    QVERIFY(fg1->frozenColumn()->isColumnHidden(1));
}

// Pinned on 15 March 2026, bars 9, 10 and 11 are January, February and March. Their marks give the
// full digits 100000007.3, 12345.6789 and 0, and the other nine are 0 too. The value axis rounds
// up to 150000000, with four ticks 50000000 apart.
void TestLedger::chart_marksInFullDigitsAndRoundTicks()
{
    Clock::set(QDate(2026, 3, 15));
    add("大", 100000007.3, QDate(2026, 1, 5));
    add("小", 12345.6789, QDate(2026, 2, 5));
    TForm1 w;
    w.resize(1000, 700);
    w.show();
    userClick(w.ToolButton4);
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    auto* chart = w.incomePage()->Chart1;
    QApplication::processEvents();
    const QStringList marks = chart->marks();
    QCOMPARE(marks.size(), 12);
    QCOMPARE(marks.mid(9), (QStringList{"100000007.3", "12345.6789", "0"}));
    QCOMPARE(marks.count("0"), 10);
    // Each mark stands just above its own bar, in the chart's scene, with the exact sum as its tooltip.
    QGraphicsSimpleTextItem* big = chart->markItems()[9];
    QCOMPARE(big->toolTip(), QString("100000007.3"));
    // mapToPosition gives the bar's top in chart coordinates; mapToScene puts it in the mark's
    // scene, where the centres may differ by under 2 pixels.
    const QPointF barTop = chart->chart()->mapToPosition(QPointF(9, 100000007.3), chart->series());
    QVERIFY(qAbs(big->sceneBoundingRect().center().x() - chart->chart()->mapToScene(barTop).x()) < 2);
    QVERIFY(big->sceneBoundingRect().bottom() <= chart->chart()->mapToScene(barTop).y());
    auto* values = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Vertical).first());
    QCOMPARE(values->min(), 0.0);
    QCOMPARE(values->max(), 150000000.0);
    QCOMPARE(values->tickCount(), 4); // 0, 50000000, 100000000, 150000000

    // An empty ledger: 0 to 1, nothing else.
    Ledger::remove(*m_dm, 1);
    Ledger::remove(*m_dm, 2);
    // The axis fetched before is checked again: the same axis is rescaled to 0 to 1 with two
    // ticks.
    userClick(w.ToolButton4);
    QCOMPARE(values->max(), 1.0);
    QCOMPARE(values->tickCount(), 2);
}

// The pointer moves onto the last bar from 40 pixels to its left, so it enters the bar, and
// QTRY_VERIFY waits for the tooltip ending in ：1234.5. A ToolTip help event then stands for the
// pointer resting. After 800 ms, longer than the fade, the bar's tooltip must still be shown.
void TestLedger::chart_barTooltipStaysWhileThePointerRests()
{
    Clock::set(QDate(2026, 3, 15));
    add("大", 1234.5, QDate(2026, 3, 5));
    TForm1 w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    userClick(w.ToolButton4);
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    auto* chart = w.incomePage()->Chart1;
    QApplication::processEvents();
    // The pointer comes to rest on the last bar, halfway up.
    const QPointF middle = chart->chart()->mapToPosition(QPointF(11, 600), chart->series());
    auto* view = qobject_cast<QGraphicsView*>(chart->widget());
    QVERIFY(view);
    const QPoint at = view->mapFromScene(chart->chart()->mapToScene(middle));
    QTest::mouseMove(view->viewport(), at - QPoint(40, 0));
    QTest::mouseMove(view->viewport(), at);
    QTRY_VERIFY(QToolTip::text().endsWith("：1234.5"));
    // Resting, the view is asked for its tooltip: the bar's stays.
    QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &rest);
    // (A tooltip told to go fades out for a moment first.)
    QTest::qWait(800);
    QVERIFY2(QToolTip::isVisible() && QToolTip::text().endsWith("：1234.5"), qPrintable(QToolTip::text()));
}

// Pinned in December 2026, so all twelve bars fall within one year. At each width, down to the
// window's minimum and back up to 1100, all twelve month labels must be drawn, visible and wholly
// inside the scene rect.
void TestLedger::chart_everyMonthLabelledAtEveryWidth()
{
    Clock::set(QDate(2026, 12, 15));
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    userClick(w.ToolButton4);
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    auto* chart = w.incomePage()->Chart1;
    auto* months = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).first());
    QVERIFY(months);
    QCOMPARE(months->count(), 12);
    for (const int width : {1280, 1000, 865, 820, 780, 740, 700, 640, w.minimumWidth(), 1100}) {
        w.resize(width, 600);
        // The short wait and processEvents let the resize and the chart's layout settle before the
        // scene is read.
        QTest::qWait(50);
        QApplication::processEvents();
        // The labels the chart draws, in its scene, whole and not clipped away.
        QStringList shown;
        const QRectF scene = chart->chart()->scene()->sceneRect();
        for (QGraphicsItem* item : chart->chart()->scene()->items()) {
            // Labels are matched by their text against the axis categories; dynamic_cast is used
            // because scene items are QGraphicsItem pointers.
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (text && text->isVisible() && months->categories().contains(text->toPlainText()) &&
                scene.contains(text->sceneBoundingRect()))
                shown << text->toPlainText();
        }
        QVERIFY2(shown.size() == 12, qPrintable(QString("width %1: %2").arg(w.width()).arg(shown.join(' '))));
    }
}

// Twelve sums from 439225.6994, each 10007.31 more than the last. At every width each mark must
// stay within half a slot either side of its bar, sit no lower than the bar's top (0.5 pixel
// slack) and overlap no earlier mark. Its tooltip keeps the full digits. At 865 the first mark
// shows in 万 while marks() keeps 439225.6994.
void TestLedger::chart_twelveLargeMonths_marksKeepToTheirBars()
{
    Clock::set(QDate(2026, 12, 15));
    for (int m = 0; m < 12; ++m)
        add("月", 439225.6994 + 10007.31 * m, QDate(2026, 1 + m, 3));
    TForm1 w;
    w.show();
    userClick(w.ToolButton4);
    QVERIFY(userClickTab(ui<QTabWidget>(w, "fpc"), 1));
    auto* chart = w.incomePage()->Chart1;
    for (const int width : {865, 640, 420, 1800}) {
        w.resize(width, 600);
        QTest::qWait(50);
        QApplication::processEvents();
        const QList<QGraphicsSimpleTextItem*> marks = chart->markItems();
        QCOMPARE(marks.size(), 12);
        const qreal x0 = chart->chart()->mapToScene(chart->chart()->mapToPosition(QPointF(0, 0), chart->series())).x();
        const qreal x1 = chart->chart()->mapToScene(chart->chart()->mapToPosition(QPointF(1, 0), chart->series())).x();
        // A slot is the distance between the centres of bars 0 and 1 in the scene; value 0 is used
        // because only x matters.
        const qreal slot = x1 - x0;
        for (int i = 0; i < 12; ++i) {
            const QRectF box = marks[i]->sceneBoundingRect();
            const QString why = QString("width %1, mark %2 \"%3\"").arg(width).arg(i).arg(marks[i]->text());
            // Within its own bar's room, so it meets no other bar and no other mark, and above its bar.
            QVERIFY2(box.left() >= x0 + (i - 0.5) * slot && box.right() <= x0 + (i + 0.5) * slot, qPrintable(why));
            const QPointF top = chart->chart()->mapToScene(
                chart->chart()->mapToPosition(QPointF(i, chart->series()->barSets()[0]->at(i)), chart->series()));
            QVERIFY2(box.bottom() <= top.y() + 0.5, qPrintable(why));
            for (int j = 0; j < i; ++j)
                QVERIFY2(!box.intersects(marks[j]->sceneBoundingRect()), qPrintable(why));
            // The exact digits stay at hand.
            QCOMPARE(marks[i]->toolTip(), chart->marks()[i]);
        }
        // At 1800 pixels every mark fits in full, so what is shown equals the full digits.
        if (width == 1800)
            QCOMPARE(chart->shownMarks(), chart->marks());
        if (width == 865) {
            QVERIFY(chart->shownMarks() != chart->marks());
            QCOMPARE(chart->marks()[0], QString("439225.6994"));
            QVERIFY2(chart->shownMarks()[0].endsWith("万"), qPrintable(chart->shownMarks()[0]));
        }
    }
}

// 3000 entries over the 730 days from 1 March 2024. Dates step 37 days modulo 730, so the order of
// adding and date order differ. Amounts 1 to 3000 sum to 3000 × 3001 / 2 = 4501500.
void TestLedger::longQuery_readOffTheWindowThread_cancelKeepsTheGrid()
{
    // Entries over two years, in an order that the dates do not follow.
    for (int i = 0; i < 3000; ++i)
        add(QString("来源%1").arg(i % 5), 1 + i, QDate(2024, 3, 1).addDays((i * 37) % 730),
            i % 3 == 0 ? QString() : QString("备注：第%1批").arg(i % 11));
    // The only March 2026 entry, so the month listing holds just it.
    add("本月", 7, QDate(2026, 3, 2));
    TForm1 w;
    userClick(w.ToolButton4);
    auto* page = w.incomePage();
    const QStringList monthShown = column(w, 2);
    QCOMPARE(monthShown, (QStringList{"本月", ""}));

    // A long period: the same rows, in key order, as the store gives them.
    page->td1->setDate(QDate(2024, 1, 1));
    page->td2->setDate(QDate(2026, 3, 1));
    bool windowAnswered = false;
    // A zero-delay timer fires only if the event loop runs during the click, so windowAnswered
    // shows the query did not block the window's thread.
    QTimer::singleShot(0, [&] { windowAnswered = true; }); // runs only if the window keeps answering
    userClick(page->sb1);
    QVERIFY(windowAnswered);
    QCOMPARE(m_boxes->texts().last(), QString("查询完毕"));
    // Ledger::between gives the expected order; the grid must match it row by row: 3000 rows plus
    // header and total make 3002.
    const QList<Entry> expected = Ledger::between(*m_dm, QDate(2024, 1, 1), QDate(2026, 3, 1));
    QCOMPARE(expected.size(), 3000);
    auto* fg1 = ui<StrGrid>(w, "fg1");
    QCOMPARE(fg1->rowCountAll(), 3002);
    // Every cell as the entries read one by one give it (the grid took the listing's columns).
    for (int r = 1; r <= 3000; ++r) {
        const Entry& e = expected[r - 1];
        const QStringList shown{fg1->cell(0, r), fg1->cell(1, r), fg1->cell(2, r),
                                fg1->cell(3, r), fg1->cell(4, r), fg1->cell(5, r)};
        const QStringList wanted{QString::number(r),   Dates::toText(e.fda), e.fin, Money::toText(e.fm), e.dem,
                                 QString::number(e.id)};
        if (shown != wanted)
            QFAIL(qPrintable(QString("row %1: %2 instead of %3").arg(r).arg(shown.join('|'), wanted.join('|'))));
    }
    QCOMPARE(fg1->cell(0, 3001), QString("汇总"));
    // The expected total is 4501500 times Money::kScale, formatted by Money::toText like the
    // grid's cell.
    QCOMPARE(fg1->cell(3, 3001), Money::toText(qint64(3000) * 3001 / 2 * Money::kScale));
    // No progress window is left once the query has finished.
    QVERIFY(!LongTask::progress());

    // Cancelled: the grid keeps what it showed, and nothing is said.
    userClick(w.ToolButton4);
    // The box count before the second query tells afterwards whether that query reported.
    const int boxes = int(m_boxes->seen.size());
    page->td1->setDate(QDate(2024, 1, 1));
    page->td2->setDate(QDate(2026, 3, 1));
    bool pressed = false;
    // The timer runs inside the query's event loop and presses the progress window's button if
    // there is one. If none was shown, pressed stays false.
    QTimer::singleShot(0, [&] {
        // The progress window's own button, as the user presses it.
        if (auto* button = LongTask::progress() ? LongTask::progress()->findChild<QPushButton*>() : nullptr) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            pressed = true;
        }
    });
    userClick(page->sb1);
    QVERIFY(pressed);
    // What the reading did is what the page shows: stopped, the grid as it was and nothing said;
    // or done before the press reached it, the whole listing and its notice.
    if (int(m_boxes->seen.size()) == boxes) {
        QCOMPARE(column(w, 2), monthShown);
    } else {
        QCOMPARE(m_boxes->texts().last(), QString("查询完毕"));
        QCOMPARE(fg1->rowCountAll(), 3002);
    }

    // The cancel flag stops a reading in progress.
    std::atomic_bool cancel{true};
    // With the flag already set before the call, between throws Ledger::Cancelled instead of
    // returning entries.
    QVERIFY_THROWS_EXCEPTION(Ledger::Cancelled, Ledger::between(*m_dm, QDate(2024, 1, 1), QDate(2026, 3, 1), &cancel));
}

// Definitions after this point still belong to TestLedger; their slots are declared in the class
// above, so the moc code included here can call them.
QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"

void TestLedger::opening_aFailedReadIsReportedAndTheNextOpeningLists()
{
    // The month is read on threads of their own as the page is first made: a failure there is told
    // in the window like any other, and the page is there to be opened again.
    add("本月", 7, QDate(2026, 3, 2));
    // With mycount renamed, the page's first reading fails. The error, naming the table, must come
    // as exactly one box, and the income page still becomes current.
    rawExec(m_db->folder().dbPath(), {"ALTER TABLE mycount RENAME TO mycount_away"});
    TForm1 w;
    QVERIFY(userClick(w.ToolButton4));
    QCOMPARE(m_boxes->texts().size(), 1);
    QVERIFY2(m_boxes->texts().first().contains("mycount"), qPrintable(m_boxes->texts().first()));
    QCOMPARE(w.pc1->currentWidget(), w.incomePage());

    // Renamed back, the next opening lists the month with no new box, and the chart tab builds.
    rawExec(m_db->folder().dbPath(), {"ALTER TABLE mycount_away RENAME TO mycount"});
    QVERIFY(userClick(w.ToolButton4));
    QCOMPARE(m_boxes->texts().size(), 1);
    QCOMPARE(column(w, 2), (QStringList{"本月", ""}));
    QVERIFY(userClickTab(w.incomePage()->fpc, 1));
    QVERIFY(w.incomePage()->Chart1);
}

void TestLedger::opening_showsTheReadingAheadOnlyWhileTheFileIsUnchanged_data()
{
    // Each row names what changes after the reading ahead, and the sources the opening must then
    // list, total row last.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("listed");
    // Held by another program and so unreadable, but unchanged: only the reading ahead can show it.
    QTest::newRow("held, unchanged") << "held" << QStringList{"三月", ""};
    // A row written straight into mycount, dated within the month listed, must appear, so the
    // reading ahead is not used.
    QTest::newRow("written by another program") << "written" << QStringList{"三月", "后写", ""};
    // With March's only entry deleted, the listing has just the total row.
    QTest::newRow("its row taken away") << "deleted" << QStringList{""};
    // The clock moves to 2 April, so April's entry of the 1st is listed instead of March's.
    QTest::newRow("the month has turned") << "turned" << QStringList{"四月", ""};
    QTest::newRow("another database") << "moved" << QStringList{"别处", ""};
}

void TestLedger::opening_showsTheReadingAheadOnlyWhileTheFileIsUnchanged()
{
    // The window's first layout reads the page's opening ahead; the opening shows that reading only
    // while the file is the one read, unchanged, on the same day.
    QFETCH(QString, change);
    QFETCH(QStringList, listed);
    add("三月", 10, QDate(2026, 3, 2));
    add("四月", 5, QDate(2026, 4, 1));
    const QString path = m_db->folder().dbPath();
    // held keeps its exclusive transaction open until the test function ends, and elsewhere keeps
    // the second database alive until then.
    std::unique_ptr<SqliteFile> held;
    std::unique_ptr<FreshDatabase> elsewhere;
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // QTRY_VERIFY waits until the first layout has finished the reading ahead; the changes below
    // come only after it.
    QTRY_VERIFY(w.incomePage()->hasReadAhead());

    if (change == "held") {
        held = std::make_unique<SqliteFile>(path, SQLITE_OPEN_READWRITE);
        // BEGIN EXCLUSIVE on a separate connection locks the file, so no new reading can get in,
        // and only the reading ahead can supply the listing.
        held->each(QStringLiteral("BEGIN EXCLUSIVE"), [](sqlite3_stmt*) {});
    } else if (change == "written") {
        rawExec(path, {"INSERT INTO mycount (fin, fm, fda, dem) VALUES ('后写', 300, '2026-03-14', '')"});
    } else if (change == "deleted") {
        rawExec(path, {"DELETE FROM mycount WHERE fin = '三月'"});
    } else if (change == "turned") {
        Clock::set(QDate(2026, 4, 2));
    } else if (change == "moved") {
        // The program's folder moved to another database, made after the reading ahead.
        elsewhere = std::make_unique<FreshDatabase>();
        // Only this entry is in the second database, so 别处 shows which file the opening read.
        Ledger::add(elsewhere->dm(), {0, "别处", *Money::fromDouble(1), QDate(2026, 3, 3), QString()});
    }
    QVERIFY(userClick(w.ToolButton4));
    // No case may show a message box, not even the held file.
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(column(w, 2), listed);
    // Whatever source the opening used, the chart tab still builds.
    QVERIFY(userClickTab(w.incomePage()->fpc, 1));
    QVERIFY(w.incomePage()->Chart1);
}
