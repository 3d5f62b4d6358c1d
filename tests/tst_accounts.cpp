// Website categories and accounts: the category dialog, the account editor and the accounts page,
// driven through their buttons on a real database file.
#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/store/FirstRun.h"
#include "core/store/Secrets.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/accounts/Unit2.h"
#include "gui/pages/accounts/mysetlb.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/pages/ledger/TargetBar.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/StrGrid.h"
#include <QLabel>
#include "support/Seams.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Characters that would break or widen a statement built from text.
const QString kNasty = "a\"b'c%_;--\\ 中文";

// What a user types into the account editor; a field left null is left as the editor shows it.
struct Typed
{
    QString name, url, user, password, note;
    // The default Typed leaves every text field null, so only the fields set are typed; an empty
    // but non-null string would clear its field.
    int category = -1; // the index chosen in the category list; -1 leaves it
};

// A modal script that types into the account editor and presses its save button, as a user would.
// opened sees the editor as it came up; saved sees it after the save. Any other dialog is closed.
std::function<int(QDialog*)> typeIntoEditor(Typed in, std::function<void(TForm2*)> opened = {},
                                            std::function<void(TForm2*)> saved = {})
{
    // The value returned is the editor's result after the save click, so a refused save, with the
    // editor still open, reports as not accepted to whatever runs the script.
    return [=](QDialog* dialog) {
        auto* e = qobject_cast<TForm2*>(dialog);
        // A dialog other than the account editor, such as the category dialog, is rejected
        // untouched.
        if (!e)
            return int(QDialog::Rejected);
        if (opened)
            opened(e);
        const QList<std::pair<QLineEdit*, QString>> fields = {
            {e->Edit5, in.name}, {e->Edit6, in.url}, {e->Edit7, in.user}, {e->Edit8, in.password}};
        for (const auto& [edit, text] : fields) {
            if (!text.isNull())
                edit->setText(text);
        }
        if (!in.note.isNull())
            e->Memo1->setPlainText(in.note);
        if (in.category >= 0)
            e->fc1->setCurrentIndex(in.category);
        // Save is pressed even when nothing was typed, so the editor's own refusals can be
        // checked.
        userClick(e->sb9);
        if (saved)
            saved(e);
        return e->result();
    };
}
} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Category dialog
    void categories_emptyListShowsOneNumberedBlankRow();
    void categories_add_trimsRefusesDuplicatesEmptyAndTooLong();
    void categories_rename_refusals_data();
    void categories_rename_refusals();
    void categories_rename_carriesIntoAccountsAndList();
    void categories_rename_isAtomic();
    void categories_delete_refusedWhileAccountsElseRenumbers();
    void categories_quotesAndWildcardsAreExact();
    void categories_noticesAreOwnedByTheDialogAndInFrontOfIt();

    // Accounts page and editor
    void add_withNoCategoryOpensCategoryDialog();
    void add_storesTrimmedAndListsPasswordInClear();
    void passwordWithSpacesAtItsEnds_toldBeforeSaving();
    void add_duplicateNameInOtherCategoryKeepsEditorOpen();
    void save_checksInOrderWithFocus();
    void add_toOtherCategoryIsListedOnlyThere();
    void edit_loadsReadOnlyNameAndMovesAccount();
    void edit_accountDeletedMeanwhile();
    void blankRow_editDeleteAndDoubleClickRefused();
    void noRowChosen_headerIsNeverTakenForAnAccount();
    void clickOnCurrentButUnchosenCategory_fillsGrid();
    void delete_confirmedRemovesOnlyThatAccount();
    void afterCategoryDialog_noCategoryChosenGridKept();
    void quotesAndWildcardsInEveryField();
    void hostileText_cleanedInEveryFieldBeforeItIsChecked();
    void resetKey_confirmedOnlyWhenNoKeyFits();

private:
    FreshDatabase* m_db = nullptr;
    Tdm* m_dm = nullptr;
    MsgRecorder* m_boxes = nullptr;

    void addCategories(const QStringList& titles);
    void addAccount(const QString& webname, const QString& lb, const QString& pass = "p");
    QStringList gridColumn(StrGrid* g, int col);
    void choose(TForm1& w, const QString& title);
};

// Each test function gets its own database and box recorder, so no test sees another's rows or
// messages; cleanup frees them in reverse order.
void TestAccounts::init()
{
    m_db = new FreshDatabase;
    m_dm = &m_db->dm();
    m_boxes = new MsgRecorder;
}

void TestAccounts::cleanup()
{
    delete m_boxes;
    delete m_db;
}

// Categories and accounts are set up through the store's own calls rather than the dialogs, so
// only the part under test is driven through buttons.
void TestAccounts::addCategories(const QStringList& titles)
{
    for (const QString& t : titles)
        Categories::add(*m_dm, t);
}

void TestAccounts::addAccount(const QString& webname, const QString& lb, const QString& pass)
{
    Accounts::add(*m_dm, {webname, "http://" + webname + ".test", "user", pass, lb, "note"});
}

// Row 0 holds the headers and is skipped, so a grid showing only its numbered blank row gives one
// empty string.
QStringList TestAccounts::gridColumn(StrGrid* g, int col)
{
    QStringList out;
    for (int r = 1; r < g->rowCountAll(); ++r)
        out << g->cell(col, r);
    return out;
}

void TestAccounts::choose(TForm1& w, const QString& title)
{
    const auto items = ui<QListWidget>(w, "lb1")->findItems(title, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    ui<QListWidget>(w, "lb1")->setCurrentItem(items.first());
}

// An empty category table still shows one numbered blank row, and its columns fit without a
// horizontal scroll bar.
void TestAccounts::categories_emptyListShowsOneNumberedBlankRow()
{
    Tsetlb d;
    d.myini();
    QCOMPARE(d.windowTitle(), QString("类别维护"));
    QCOMPARE(d.size(), QSize(603, 368));
    d.show();
    QApplication::processEvents();
    QVERIFY(!d.ag1->horizontalScrollBar()->isVisible());
    QCOMPARE(d.ag1->columnWidth(0) + d.ag1->columnWidth(1), 64 + 159);
    QVERIFY(d.ag1->columnWidth(2) >= 143);
    QCOMPARE(d.ag1->rowCountAll(), 2);
    QCOMPARE(d.ag1->cell(1, 0), QString("类别名称"));
    QCOMPARE(d.ag1->cell(2, 0), QString("拥有网站数量"));
    QCOMPARE(gridColumn(d.ag1, 0), QStringList{"1"});
    QCOMPARE(gridColumn(d.ag1, 1), QStringList{""});
    // Choosing the blank row leaves the old-name field enabled and empty, and delete then shows no
    // box.
    d.ag1->selectDataRow(1);
    d.ag1ClickCell();
    QVERIFY(d.Edit1->isEnabled());
    QVERIFY(d.Edit1->text().isEmpty());
    userClick(d.SpeedButton2);
    QVERIFY(m_boxes->seen.isEmpty());
    // Rename before any row is chosen.
    userClick(d.SpeedButton1);
    QCOMPARE(m_boxes->texts(), QStringList{"还没有选中想要修改的类别，请重新选择"});
}

// Adding trims the title, tab included, and clears the input after a success and after a duplicate
// refusal.
void TestAccounts::categories_add_trimsRefusesDuplicatesEmptyAndTooLong()
{
    Tsetlb d;
    d.myini();
    d.Edit3->setText("  论坛赚钱 \t");
    userClick(d.SpeedButton3);
    QCOMPARE(m_boxes->seen.last().caption, QString("提示"));
    QCOMPARE(m_boxes->seen.last().icon, QMessageBox::Question);
    QCOMPARE(m_boxes->texts().last(), QString("类别添加成功"));
    QCOMPARE(Categories::titles(*m_dm), QStringList{"论坛赚钱"});
    QVERIFY(d.Edit3->text().isEmpty());
    QCOMPARE(gridColumn(d.ag1, 1), QStringList{"论坛赚钱"});
    QCOMPARE(gridColumn(d.ag1, 2), QStringList{"0"});

    d.Edit3->setText("论坛赚钱 ");
    userClick(d.SpeedButton3);
    QCOMPARE(m_boxes->texts().last(), QString("该类别名已存在，请换名"));
    QVERIFY(d.Edit3->text().isEmpty());

    d.Edit3->setText(" \r\n ");
    userClick(d.SpeedButton3);
    QCOMPARE(m_boxes->texts().last(), QString("类别名不能为空"));
    // A title of marks that are never kept is empty too.
    d.Edit3->setText(QString(QChar(0x202E)) + QChar(0x200B) + QChar(0xFEFF));
    userClick(d.SpeedButton3);
    QCOMPARE(m_boxes->texts().last(), QString("类别名不能为空"));
    QCOMPARE(Categories::titles(*m_dm), QStringList{"论坛赚钱"});

    // An account's category field holds 30 characters: a longer title could never carry accounts.
    d.Edit3->setText(QString(31, QChar(0x7f51)));
    userClick(d.SpeedButton3);
    QVERIFY(m_boxes->texts().last().contains("30"));
    QCOMPARE(Categories::titles(*m_dm).size(), 1);
    d.Edit3->setText(QString(30, QChar(0x7f51)));
    userClick(d.SpeedButton3);
    QCOMPARE(m_boxes->texts().last(), QString("类别添加成功"));
    QCOMPARE(Categories::titles(*m_dm).size(), 2);
}

// Each row gives a new title and the one message its rename must show. The header word is refused
// like a taken name, and the title being renamed counts as a duplicate of itself.
void TestAccounts::categories_rename_refusals_data()
{
    QTest::addColumn<QString>("newTitle");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "  "
                           << "请输入新的类别名称，注意不能与原先的重复";
    QTest::newRow("its own name") << "网赚"
                                  << "类别名重复，请换名";
    QTest::newRow("another's name") << " 挂机 "
                                    << "类别名重复，请换名";
    QTest::newRow("the header text") << "类别名称"
                                     << "类别名重复，请换名";
    QTest::newRow("too long for accounts") << QString(31, 'x') << "类别名称不能超过30个字符，请换一个短一些的名称";
}

// The category being renamed carries one account, and after every refusal the titles and that
// account stay as they were.
void TestAccounts::categories_rename_refusals()
{
    QFETCH(QString, newTitle);
    QFETCH(QString, message);
    addCategories({"网赚", "挂机"});
    addAccount("站点", "网赚");
    Tsetlb d;
    d.myini();
    // Row 1 is the first data row; choosing it fills the old-name field and disables it, unlike
    // the blank row.
    d.ag1->selectDataRow(1);
    d.ag1ClickCell();
    QCOMPARE(d.Edit1->text(), QString("网赚"));
    QVERIFY(!d.Edit1->isEnabled());
    d.Edit2->setText(newTitle);
    userClick(d.SpeedButton1);
    QCOMPARE(m_boxes->texts(), QStringList{message});
    QCOMPARE(Categories::titles(*m_dm), (QStringList{"网赚", "挂机"}));
    QCOMPARE(Accounts::inCategory(*m_dm, "网赚").size(), 1);
}

// The rename runs inside the category dialog opened from the accounts page; its accounts follow
// the new title, and the page's list is refilled with nothing chosen.
void TestAccounts::categories_rename_carriesIntoAccountsAndList()
{
    addCategories({"网赚", "挂机"});
    addAccount("站点一", "网赚");
    addAccount("站点二", "网赚");
    addAccount("站点三", "挂机");
    ModalScript modal([&](QDialog* dialog) {
        auto* d = qobject_cast<Tsetlb*>(dialog);
        d->ag1->selectDataRow(1);
        d->ag1ClickCell();
        d->Edit2->setText(" 网赚项目 ");
        userClick(d->SpeedButton1);
        // QCOMPARE returns from the function it is in, which cannot happen in the int-returning
        // dialog script, so the checks sit in a void lambda called at once.
        [&] {
            QCOMPARE(gridColumn(d->ag1, 1), (QStringList{"网赚项目", "挂机"}));
            QCOMPARE(gridColumn(d->ag1, 2), (QStringList{"2", "1"}));
            QVERIFY(d->Edit1->isEnabled());
            QVERIFY(d->Edit1->text().isEmpty());
        }();
        return int(QDialog::Rejected);
    });
    TForm1 w;
    userClick(w.ToolButton11);
    userClick(ui<QToolButton>(w, "sb17"));
    QCOMPARE(m_boxes->texts(), QStringList{"修改完毕"});
    QCOMPARE(Accounts::inCategory(*m_dm, "网赚项目").size(), 2);
    QCOMPARE(Accounts::inCategory(*m_dm, "网赚").size(), 0);
    QCOMPARE(ui<QListWidget>(w, "lb1")->count(), 2);
    QCOMPARE(ui<QListWidget>(w, "lb1")->item(0)->text(), QString("网赚项目"));
    QVERIFY(ui<QListWidget>(w, "lb1")->selectedItems().isEmpty());
}

// The trigger refuses every update of reginfo. The rename must fail as a whole: one critical box
// carrying the database's message, with the title and the account unchanged.
void TestAccounts::categories_rename_isAtomic()
{
    addCategories({"网赚"});
    addAccount("站点", "网赚");
    {
        // The session is closed by the end of this block, before the dialog opens.
        DbSession db(*m_dm);
        db->exec("CREATE TRIGGER refuse BEFORE UPDATE ON reginfo BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    }
    Tsetlb d;
    d.myini();
    d.ag1->selectDataRow(1);
    d.ag1ClickCell();
    d.Edit2->setText("新名");
    userClick(d.SpeedButton1);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen[0].icon, QMessageBox::Critical);
    QVERIFY(m_boxes->seen[0].text.contains("forced failure"));
    QCOMPARE(Categories::titles(*m_dm), QStringList{"网赚"});
    QCOMPARE(Accounts::inCategory(*m_dm, "网赚").size(), 1);
}

// Row 2 is "乙", which carries an account. The first delete is answered No and removes nothing; the
// second gets past its confirmation and is refused because the category is in use.
void TestAccounts::categories_delete_refusedWhileAccountsElseRenumbers()
{
    addCategories({"甲", "乙", "丙"});
    addAccount("站点", "乙");
    Tsetlb d;
    d.myini();

    d.ag1->selectDataRow(2);
    m_boxes->answers = {QMessageBox::No};
    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->seen[0].caption, QString("删除确认"));
    QCOMPARE(m_boxes->seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(m_boxes->seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(m_boxes->seen[0].owner.data(), &d);
    QCOMPARE(m_boxes->seen[0].text, QString("确定要删除选定的类别吗?"));
    QCOMPARE(Categories::titles(*m_dm).size(), 3);

    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->texts().last(), QString("该类别下面存在网站，不能删除，只能改名"));
    QCOMPARE(m_boxes->seen.last().caption, QString("提示"));
    QCOMPARE(Categories::titles(*m_dm).size(), 3);
    QCOMPARE(Accounts::inCategory(*m_dm, "乙").size(), 1);

    // Deleting "甲" renumbers the rows from 1 and keeps each category's account count.
    d.ag1->selectDataRow(1);
    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->texts().last(), QString("删除成功"));
    QCOMPARE(gridColumn(d.ag1, 0), (QStringList{"1", "2"}));
    QCOMPARE(gridColumn(d.ag1, 1), (QStringList{"乙", "丙"}));
    QCOMPARE(gridColumn(d.ag1, 2), (QStringList{"1", "0"}));
}

// Titles with quotes, "%", "_" and backslashes are stored exactly as typed. Delete and rename
// match them exactly, never as patterns.
void TestAccounts::categories_quotesAndWildcardsAreExact()
{
    addCategories({"a_c", "abc"});
    Tsetlb d;
    d.myini();
    d.Edit3->setText(kNasty);
    userClick(d.SpeedButton3);
    QCOMPARE(Categories::titles(*m_dm), (QStringList{"a_c", "abc", kNasty}));
    // Deleting "a_c" must not touch "abc", which its wildcard would match.
    d.ag1->selectDataRow(1);
    userClick(d.SpeedButton2);
    QCOMPARE(Categories::titles(*m_dm), (QStringList{"abc", kNasty}));
    // After "a_c" is gone, row 2 is kNasty, which is renamed to a title holding a wildcard.
    d.ag1->selectDataRow(2);
    d.ag1ClickCell();
    d.Edit2->setText("x%");
    userClick(d.SpeedButton1);
    QCOMPARE(Categories::titles(*m_dm), (QStringList{"abc", "x%"}));
}

// The handler builds the real boxes and looks at them while they are up. Two deletes give four
// boxes, two confirmations and two results, each parented to the dialog, kept on top and centred
// on it within 2 pixels.
void TestAccounts::categories_noticesAreOwnedByTheDialogAndInFrontOfIt()
{
    addCategories({"甲", "乙"});
    addAccount("站点", "甲");
    Tsetlb d;
    d.myini();
    d.show();
    struct Seen
    {
        QWidget* parent;
        bool onTop;
        QPoint offCentre;
        QString caption;
        QMessageBox::Icon icon;
    };
    QList<Seen> seen;
    // The real boxes, made as the program makes them, looked at while they are up.
    MsgBox::setHandler([&](const MsgBox::Request& r) {
        const std::unique_ptr<QMessageBox> box = MsgBox::makeBox(r);
        box->show();
        seen << Seen{box->parentWidget(), box->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                     box->geometry().center() - d.geometry().center(), r.caption, box->icon()};
        return (r.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    d.ag1->selectDataRow(1);
    userClick(d.SpeedButton2); // confirmation, then "该类别下面存在网站，不能删除，只能改名"
    d.ag1->selectDataRow(2);
    userClick(d.SpeedButton2); // confirmation, then "删除成功"
    QCOMPARE(seen.size(), 4);
    for (const Seen& s : seen) {
        QCOMPARE(s.parent, &d);
        QVERIFY2(s.onTop, qPrintable(s.caption));
        QVERIFY2(qAbs(s.offCentre.x()) <= 2 && qAbs(s.offCentre.y()) <= 2, qPrintable(s.caption));
    }
    QCOMPARE(seen[0].caption, QString("删除确认"));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[1].caption, QString("提示"));
    QCOMPARE(Categories::titles(*m_dm), QStringList{"甲"});
}

// The note appears only while the password starts or ends with a space. An inner space shows none,
// Backspace takes the trailing space away, and Home then space adds a leading one.
void TestAccounts::passwordWithSpacesAtItsEnds_toldBeforeSaving()
{
    addCategories({"网赚"});
    TForm2 e;
    e.readlb();
    e.setini();
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const auto noteShown = [&] { return e.passNote->isVisible(); };
    QTest::keyClicks(e.Edit8, "spaced pw");
    QVERIFY(!noteShown());
    QTest::keyClick(e.Edit8, Qt::Key_Space);
    QVERIFY(noteShown());
    QCOMPARE(e.passNote->text(), QString("注意：密码两端的空格不会保存。"));
    QTest::keyClick(e.Edit8, Qt::Key_Backspace);
    QVERIFY(!noteShown());
    QTest::keyClick(e.Edit8, Qt::Key_Home);
    QTest::keyClick(e.Edit8, Qt::Key_Space);
    QVERIFY(noteShown());
    // The editor keeps its size; the note takes room from the note field only.
    QCOMPARE(e.size(), QSize(470, 278));
    QVERIFY(e.Memo1->height() >= 2 * e.Memo1->fontMetrics().height());
}

// With no categories, adding an account only explains why and opens the category dialog in place
// of the editor, which modal.shown records by class name.
void TestAccounts::add_withNoCategoryOpensCategoryDialog()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userClick(w.ToolButton11);
    userClick(ui<QToolButton>(w, "SpeedButton9"));
    QCOMPARE(m_boxes->texts(),
             QStringList{"您尚未建立账号所属的类别，请先点击左侧的类别维护建立一些类别后再来增加吧!"});
    QCOMPARE(modal.shown, QList<QString>{"Tsetlb"});
}

// The editor opens in add mode (whatdo 1) with no category preselected, even though "挂机" is chosen
// in the list; index 1 is "挂机", the second category added.
void TestAccounts::add_storesTrimmedAndListsPasswordInClear()
{
    addCategories({"网赚", "挂机"});
    bool editorState = false;
    ModalScript modal(typeIntoEditor({.name = "  威客网 ",
                                      .url = "\thttp://weike.test/ ",
                                      .user = " 张三 ",
                                      .password = " s3cr3t ",
                                      .note = "\r\n 第一行\n第二行 \n",
                                      .category = 1},
                                     [&](TForm2* e) {
                                         editorState = e->whatdo == 1 && e->sb9->text() == "确定增加" &&
                                                       e->Edit5->isEnabled() && e->fc1->currentIndex() == -1 &&
                                                       e->fc1->count() == 2 && e->windowTitle() == "账号维护";
                                     }));
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "挂机");
    userClick(ui<QToolButton>(w, "SpeedButton9"));
    QVERIFY(editorState);
    QCOMPARE(m_boxes->texts(), QStringList{"添加成功"});
    QCOMPARE(ui<StrGrid>(w, "dg1")->rowCountAll(), 2);
    // Every field is stored trimmed; the note loses its outer blank lines and spaces but keeps its
    // inner newline, and the password column shows the password as typed.
    const QStringList row = {"1", "威客网", "http://weike.test/", "张三", "s3cr3t", "挂机", "第一行\n第二行"};
    for (int c = 0; c < row.size(); ++c)
        QCOMPARE(ui<StrGrid>(w, "dg1")->cell(c, 1), row[c]);
    QCOMPARE(ui<StrGrid>(w, "dg1")->columnWidth(6), 350);
}

// An account name must be unique across all categories. The refusal keeps the editor open with the
// typed url, and nothing is added to "挂机".
void TestAccounts::add_duplicateNameInOtherCategoryKeepsEditorOpen()
{
    addCategories({"网赚", "挂机"});
    addAccount("威客网", "网赚");
    int result = -1;
    QString kept;
    ModalScript modal(typeIntoEditor({.name = "威客网", .url = "http://other.test", .category = 1}, {}, [&](TForm2* e) {
        result = e->result();
        kept = e->Edit6->text();
    }));
    TForm1 w;
    userClick(w.ToolButton11);
    userClick(ui<QToolButton>(w, "SpeedButton9"));
    QCOMPARE(m_boxes->texts(), QStringList{"该网站名称已存在，请换名"});
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(kept, QString("http://other.test"));
    QCOMPARE(Accounts::inCategory(*m_dm, "挂机").size(), 0);
}

// Save checks name, then url, then category, and each refusal moves the focus to its field. Focus
// goes to the save button before each click so that any move is the check's doing; blank text
// counts as empty.
void TestAccounts::save_checksInOrderWithFocus()
{
    addCategories({"网赚"});
    TForm2 e;
    e.setini();
    e.readlb();
    e.show();
    e.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    struct Step
    {
        QString message;
        QWidget* focus;
        std::function<void()> fix;
    };
    const QList<Step> steps = {
        {"请输入网站名称", e.Edit5, [&] { e.Edit5->setText("站点"); }},
        {"请输入网站地址", e.Edit6, [&] { e.Edit6->setText("http://a.test"); }},
        {"没有选择所属分类，如果还没有分类信息，请先进行添加分类", e.fc1, [&] { e.fc1->setCurrentIndex(0); }},
    };
    e.Edit5->setText("   ");
    e.Edit6->setText(" ");
    for (const Step& s : steps) {
        e.sb9->setFocus();
        userClick(e.sb9);
        QCOMPARE(m_boxes->texts().last(), s.message);
        QCOMPARE(QApplication::focusWidget(), s.focus);
        QVERIFY(Accounts::inCategory(*m_dm, "网赚").isEmpty());
        s.fix();
    }
    userClick(e.sb9);
    QCOMPARE(m_boxes->texts().last(), QString("添加成功"));
    QCOMPARE(e.result(), int(QDialog::Accepted));
}

// The account added to "挂机" while "网赚" is chosen leaves the shown grid as it was, and appears once
// "挂机" is chosen.
void TestAccounts::add_toOtherCategoryIsListedOnlyThere()
{
    addCategories({"网赚", "挂机"});
    addAccount("旧站", "网赚");
    ModalScript modal(typeIntoEditor({.name = "新站", .url = "http://new.test", .category = 1}));
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "网赚");
    userClick(ui<QToolButton>(w, "SpeedButton9"));
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{"旧站"});
    choose(w, "挂机");
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{"新站"});
}

// Edit mode (whatdo 2) loads the account with its name disabled and its password as stored. Saving
// trims the url and moves the account to "挂机", so it leaves the "网赚" grid.
void TestAccounts::edit_loadsReadOnlyNameAndMovesAccount()
{
    addCategories({"网赚", "挂机"});
    addAccount("站甲", "网赚", "pw1");
    addAccount("站乙", "网赚");
    QStringList loaded;
    ModalScript modal(typeIntoEditor({.url = " http://moved.test ", .category = 1}, [&](TForm2* e) {
        loaded = {e->Edit5->text(),          e->Edit5->isEnabled() ? "enabled" : "disabled",
                  e->Edit8->text(),          e->fc1->currentText(),
                  e->Memo1->toPlainText(),   e->sb9->text(),
                  QString::number(e->whatdo)};
    }));
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "网赚");
    ui<StrGrid>(w, "dg1")->selectDataRow(1);
    userClick(ui<QToolButton>(w, "SpeedButton11"));
    QCOMPARE(loaded, (QStringList{"站甲", "disabled", "pw1", "网赚", "note", "确定修改", "2"}));
    QCOMPARE(m_boxes->texts(), QStringList{"修改成功"});
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{"站乙"});
    const auto moved = Accounts::find(*m_dm, "站甲");
    QVERIFY(moved);
    QCOMPARE(moved->lb, QString("挂机"));
    QCOMPARE(moved->weburl, QString("http://moved.test"));

    // A double click edits as the button does.
    userDoubleClick(ui<StrGrid>(w, "dg1"), 0, 1);
    QCOMPARE(loaded.first(), QString("站乙"));
}

// The grid still shows an account removed behind its back. Editing it is refused without opening
// the editor and the grid is refilled to its blank row; then an account removed between loading
// and saving is refused at save, and the editor is not accepted.
void TestAccounts::edit_accountDeletedMeanwhile()
{
    addCategories({"网赚"});
    addAccount("站点", "网赚");
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "网赚");
    Accounts::remove(*m_dm, "站点");
    ui<StrGrid>(w, "dg1")->selectDataRow(1);
    userClick(ui<QToolButton>(w, "SpeedButton11"));
    QCOMPARE(m_boxes->texts(), QStringList{"该条记录不存在，无法编辑"});
    QVERIFY(modal.shown.isEmpty());
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{""});

    // Saving an edit whose account vanished after it was loaded.
    addAccount("站点", "网赚");
    TForm2 e;
    e.whatdo = 2;
    e.readlb();
    QVERIFY(e.readini("站点"));
    Accounts::remove(*m_dm, "站点");
    userClick(e.sb9);
    QCOMPARE(m_boxes->texts().last(), QString("未找到相应的记录"));
    QCOMPARE(e.result(), int(QDialog::Rejected));
}

// Edit, delete and double click on the blank row each give the same refusal, and no dialog opens.
void TestAccounts::blankRow_editDeleteAndDoubleClickRefused()
{
    addCategories({"空类"});
    ModalScript modal([](QDialog*) { return int(QDialog::Accepted); });
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "空类");
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 0), QStringList{"1"});
    ui<StrGrid>(w, "dg1")->selectDataRow(1);
    userClick(ui<QToolButton>(w, "SpeedButton11"));
    userClick(ui<QToolButton>(w, "SpeedButton10"));
    userDoubleClick(ui<StrGrid>(w, "dg1"), 0, 1);
    QCOMPARE(m_boxes->texts(), QStringList(3, "没有选定任何数据哦"));
    QVERIFY(modal.shown.isEmpty());
}

// With no row chosen, the header row is never taken as an account. In the category dialog nothing
// chosen acts as the blank row: the field is enabled and delete adds no box to the two already
// seen.
void TestAccounts::noRowChosen_headerIsNeverTakenForAnAccount()
{
    addCategories({"网赚"});
    addAccount("站点", "网赚");
    ModalScript modal([](QDialog*) { return int(QDialog::Accepted); });
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "网赚");
    ui<StrGrid>(w, "dg1")->clearSelection();
    userClick(ui<QToolButton>(w, "SpeedButton11"));
    userClick(ui<QToolButton>(w, "SpeedButton10"));
    QCOMPARE(m_boxes->texts(), QStringList(2, "没有选定任何数据哦"));
    QVERIFY(modal.shown.isEmpty());

    Tsetlb d;
    d.myini();
    d.ag1->clearSelection();
    d.ag1ClickCell();
    QVERIFY(d.Edit1->isEnabled());
    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->seen.size(), 2);
}

// The item is made current without being chosen, so clicking it changes no current item; the grid
// must still be filled on the click.
void TestAccounts::clickOnCurrentButUnchosenCategory_fillsGrid()
{
    addCategories({"网赚"});
    addAccount("站点", "网赚");
    TForm1 w;
    userClick(w.ToolButton11);
    w.show();
    // Gaining the focus makes the first item current without choosing it.
    ui<QListWidget>(w, "lb1")->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QVERIFY(ui<QListWidget>(w, "lb1")->selectedItems().isEmpty());
    QTest::mouseClick(ui<QListWidget>(w, "lb1")->viewport(), Qt::LeftButton, {},
                      ui<QListWidget>(w, "lb1")->visualItemRect(ui<QListWidget>(w, "lb1")->item(0)).center());
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{"站点"});
}

// "a_c" would match "abc" as a pattern. The declined delete keeps both, and the confirmed one
// removes only "a_c" and renumbers the rest.
void TestAccounts::delete_confirmedRemovesOnlyThatAccount()
{
    addCategories({"网赚"});
    addAccount("a_c", "网赚");
    addAccount("abc", "网赚");
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "网赚");
    ui<StrGrid>(w, "dg1")->selectDataRow(1);
    m_boxes->answers = {QMessageBox::No};
    userClick(ui<QToolButton>(w, "SpeedButton10"));
    QCOMPARE(m_boxes->seen[0].text, QString("确定要删除选定行数据吗?"));
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), (QStringList{"a_c", "abc"}));
    userClick(ui<QToolButton>(w, "SpeedButton10"));
    QCOMPARE(m_boxes->texts().last(), QString("删除完毕"));
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{"abc"});
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 0), QStringList{"1"});
}

// Closing the category dialog clears the list's choice. An account added then leaves the grid as
// it was, and both accounts show once the category is chosen again.
void TestAccounts::afterCategoryDialog_noCategoryChosenGridKept()
{
    addCategories({"网赚"});
    addAccount("站点", "网赚");
    ModalScript modal(typeIntoEditor({.name = "新站", .url = "http://n.test", .category = 0}));
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "网赚");
    userClick(ui<QToolButton>(w, "sb17"));
    QVERIFY(ui<QListWidget>(w, "lb1")->selectedItems().isEmpty());
    userClick(ui<QToolButton>(w, "SpeedButton9"));
    QCOMPARE(m_boxes->texts(), QStringList{"添加成功"});
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), QStringList{"站点"});
    choose(w, "网赚");
    QCOMPARE(gridColumn(ui<StrGrid>(w, "dg1"), 1), (QStringList{"站点", "新站"}));
}

void TestAccounts::quotesAndWildcardsInEveryField()
{
    addCategories({"x%", "xy"});
    addAccount("a%", "xy");
    const QString padded = " " + kNasty + " ";
    // The fields are given in order: name, url, user, password, note, category. The padded values
    // come back trimmed to kNasty.
    ModalScript modal(typeIntoEditor({padded, padded, padded, padded, kNasty, 0}));
    TForm1 w;
    userClick(w.ToolButton11);
    choose(w, "x%");
    userClick(ui<QToolButton>(w, "SpeedButton9"));
    QCOMPARE(m_boxes->texts(), QStringList{"添加成功"});
    for (int c = 1; c <= 4; ++c)
        QCOMPARE(ui<StrGrid>(w, "dg1")->cell(c, 1), kNasty);
    QCOMPARE(ui<StrGrid>(w, "dg1")->cell(5, 1), QString("x%"));
    QCOMPARE(ui<StrGrid>(w, "dg1")->cell(6, 1), kNasty);
    // Only the category "x%" itself is listed, not "xy".
    QCOMPARE(ui<StrGrid>(w, "dg1")->rowCountAll(), 2);
    ui<StrGrid>(w, "dg1")->selectDataRow(1);
    userClick(ui<QToolButton>(w, "SpeedButton10"));
    QCOMPARE(Accounts::inCategory(*m_dm, "x%").size(), 0);
    QCOMPARE(Accounts::inCategory(*m_dm, "xy").size(), 1);
}

// Text is cleaned as it is put into each field, before any check. NUL, the other control
// characters and tab are dropped, and a lone surrogate becomes the replacement character, so
// "b\x01c", a surrogate, "d\te" gives "bc", U+FFFD, "de".
void TestAccounts::hostileText_cleanedInEveryFieldBeforeItIsChecked()
{
    addCategories({"网赚"});
    TForm2 editor;
    editor.setini();
    editor.readlb();
    // NUL (which the store's length checks stop at), other control characters, a lone surrogate.
    const QString nul = QString("a") + QChar(0) + QString(10000, 'x');
    const QString hostile = QString("b") + QChar(1) + "c" + QChar(0xD800) + "d" + QChar('\t') + "e";
    editor.Edit5->setText(nul);
    QVERIFY(!editor.Edit5->text().contains(QChar(0)));
    for (QLineEdit* field : {editor.Edit6, editor.Edit7, editor.Edit8}) {
        field->setText(hostile);
        QCOMPARE(field->text(), QString("bc") + QChar(QChar::ReplacementCharacter) + "de");
    }
    editor.Memo1->setPlainText(QString("第一行\n第二行") + QChar(0) + QChar(0xDC00));
    QCOMPARE(editor.Memo1->toPlainText(), QString("第一行\n第二行") + QChar(QChar::ReplacementCharacter));
    // A password's width counts characters: thirty emoji fit in the editor and are kept whole;
    // fifty-one characters are refused.
    QString emoji;
    // Thirty emoji are sixty UTF-16 units but thirty characters, so they fit; the store refuses
    // fifty-one characters by throwing.
    for (int i = 0; i < 30; ++i)
        emoji += QString::fromUcs4(U"😀");
    editor.Edit8->setText(emoji);
    QCOMPARE(editor.Edit8->text(), emoji);
    Accounts::add(*m_dm, {"表情", "http://e.test", "user", emoji, "网赚", ""});
    QCOMPARE(Accounts::find(*m_dm, "表情")->pass, emoji);
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             Accounts::add(*m_dm, {"太长", "http://e.test", "user", QString(51, 'p'), "网赚", ""}));
    // The category dialog's fields too.
    Tsetlb d;
    d.myini();
    d.Edit3->setText(QString("新") + QChar(0) + "类");
    QCOMPARE(d.Edit3->text(), QString("新类"));
}

// The keycheck value is read before and after each step. With a matching key, one box says so and
// the value stays the same.
void TestAccounts::resetKey_confirmedOnlyWhenNoKeyFits()
{
    addCategories({"网赚"});
    Accounts::add(*m_dm, {"站点", "http://a.test", "user", "秘密", "网赚", ""});
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    // The key fits: said so, nothing asked, nothing changed.
    const QString check = rawValue(Tdm::dbPath(), "SELECT value FROM keycheck");
    userChoose(w.resetKeyAction);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen[0].caption, QString("重新设置密钥"));
    QVERIFY(m_boxes->seen[0].text.startsWith("本机的密钥与这个数据库相符"));
    QCOMPARE(rawValue(Tdm::dbPath(), "SELECT value FROM keycheck"), check);

    // The key is lost: the password cannot be changed, and the message names the way out.
    QVERIFY(QFile::remove(Secrets::keyFilePath()));
    Secrets::forgetKey();
    m_boxes->seen.clear();
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             Accounts::update(*m_dm, {"站点", "http://a.test", "user", "新密码", "网赚", ""}));
    QVERIFY(Accounts::keyMissingMessage().contains("重新设置密钥"));
    // Asked, and declined: nothing changes.
    m_boxes->answers = {QMessageBox::No};
    userChoose(w.resetKeyAction);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(m_boxes->seen[0].text.contains("原有的网站密码将一直无法打开"));
    QCOMPARE(rawValue(Tdm::dbPath(), "SELECT value FROM keycheck"), check);
    QVERIFY(!QFile::exists(Secrets::keyFilePath()));
    // Confirmed: a new key, and new passwords can be saved; the old one stays as it was stored.
    m_boxes->seen.clear();
    // Confirmed, the question and its result are the two boxes; keycheck changes and new passwords
    // can be saved again.
    m_boxes->answers = {QMessageBox::Yes, QMessageBox::Ok};
    userChoose(w.resetKeyAction);
    QCOMPARE(m_boxes->seen.size(), 2);
    QVERIFY(m_boxes->seen[1].text.startsWith("已设置新的密钥"));
    QVERIFY(rawValue(Tdm::dbPath(), "SELECT value FROM keycheck") != check);
    QVERIFY(Accounts::update(*m_dm, {"站点", "http://a.test", "user", "新密码", "网赚", ""}));
    QCOMPARE(Accounts::find(*m_dm, "站点")->pass, QString("新密码"));
}

QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
