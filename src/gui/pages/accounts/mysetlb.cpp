// The category maintenance dialog.
#include "gui/pages/accounts/mysetlb.h"

#include "core/accounts/Categories.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/StrGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Header texts, written into row 0 of the grid, one per column.
const QStringList kHeaders = {QStringLiteral("序号"), QStringLiteral("类别名称"), QStringLiteral("拥有网站数量")};

// Creates a named line edit owned by parent; the caller adds it to a layout.
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The refusal for an over-long title, with the limit filled in from Categories::kMaxTitle, so the
// text and the check always agree.
QString tooLong()
{
    return QStringLiteral("类别名称不能超过%1个字符，请换一个短一些的名称").arg(Categories::kMaxTitle);
}
} // namespace

// The window stays above its parent while categories are edited, and its size is fixed, matching
// the column widths set below.
Tsetlb::Tsetlb(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Tsetlb"));
    setWindowTitle(QStringLiteral("类别维护"));
    setFixedSize(603, 368);

    ag1 = new StrGrid(this);
    ag1->setObjectName(QStringLiteral("ag1"));
    ag1->setColCount(3);
    // The three widths (64 + 159 + 143 = 366) together with the tab's 206 fit the 603 width of the
    // window.
    const int widths[] = {64, 159, 143};
    for (int c = 0; c < 3; ++c)
        ag1->setColWidth(c, widths[c]);

    auto* tabs = new QTabWidget(this);
    auto* ops = new QWidget(tabs);
    auto* opsLayout = new QVBoxLayout(ops);

    auto* renameBox = new QGroupBox(QStringLiteral("类别改名"), ops);
    auto* renameLayout = new QVBoxLayout(renameBox);
    // Edit1 shows the category picked in the grid, and Edit2 takes its new name.
    Edit1 = edit(renameBox, "Edit1");
    Edit2 = edit(renameBox, "Edit2");
    SpeedButton1 = Controls::button(renameBox, "SpeedButton1", QStringLiteral("确定修改"));
    renameLayout->addWidget(new QLabel(QStringLiteral("当前选中的类别："), renameBox));
    renameLayout->addWidget(Edit1);
    renameLayout->addWidget(new QLabel(QStringLiteral("新类别名："), renameBox));
    renameLayout->addWidget(Edit2);
    renameLayout->addWidget(SpeedButton1, 0, Qt::AlignRight);
    opsLayout->addWidget(renameBox);

    auto* addBox = new QGroupBox(QStringLiteral("请输入要新增的类别名："), ops);
    auto* addLayout = new QHBoxLayout(addBox);
    Edit3 = edit(addBox, "Edit3");
    SpeedButton3 = Controls::button(addBox, "SpeedButton3", QStringLiteral("确定增加"));
    addLayout->addWidget(Edit3, 1);
    addLayout->addWidget(SpeedButton3);
    opsLayout->addWidget(addBox);

    auto* bottom = new QHBoxLayout;
    // Delete works on the grid's current row rather than on a text field.
    SpeedButton2 = Controls::button(ops, "SpeedButton2", QStringLiteral("删除选中行"));
    SpeedButton4 = Controls::button(ops, "SpeedButton4", QStringLiteral("关闭"));
    bottom->addWidget(SpeedButton2);
    bottom->addWidget(SpeedButton4);
    opsLayout->addLayout(bottom);
    opsLayout->addStretch(1);
    tabs->addTab(ops, QStringLiteral("基本操作"));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ag1, 1);
    // The grid's three columns fit beside the tab without a scroll bar; the last column takes the rest.
    tabs->setFixedWidth(206);
    ag1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(tabs);

    // Every handler that touches the store goes through ErrorReport::connect, unlike plain Qt
    // connects.
    ErrorReport::connect(ag1, &StrGrid::cellClicked, this, &Tsetlb::ag1ClickCell);
    ErrorReport::connect(SpeedButton1, &QToolButton::clicked, this, &Tsetlb::SpeedButton1Click);
    ErrorReport::connect(SpeedButton2, &QToolButton::clicked, this, &Tsetlb::SpeedButton2Click);
    ErrorReport::connect(SpeedButton3, &QToolButton::clicked, this, &Tsetlb::SpeedButton3Click);
    ErrorReport::connect(SpeedButton4, &QToolButton::clicked, this, &Tsetlb::SpeedButton4Click);
    // Enter in a name field confirms what that field is for.
    connect(Edit2, &QLineEdit::returnPressed, SpeedButton1, &QToolButton::click);
    connect(Edit3, &QLineEdit::returnPressed, SpeedButton3, &QToolButton::click);
    // Forms::keyboard and Forms::cleanInput are applied once to the whole dialog, after all its
    // children exist.
    Forms::keyboard(this);
    Forms::cleanInput(this);
}

// Rebuilds the grid from the store: row 0 holds the headers and rows 1..n the titles. With 3
// titles there are 4 rows; with none, 2 rows stay, so the grid keeps one empty data row.
void Tsetlb::myini()
{
    ag1->clearData();
    ag1->setRowCountAll(2);
    for (int c = 0; c < kHeaders.size(); ++c)
        ag1->setCell(c, 0, kHeaders[c]);
    const QStringList titles = Categories::titles(*dm);
    if (!titles.isEmpty())
        ag1->setRowCountAll(int(titles.size()) + 1);
    for (int i = 0; i < titles.size(); ++i)
        ag1->setCell(1, i + 1, titles[i]);
    ag1->numberRows();
    // Only rows with a title get a count, which skips the empty data row left when there are no
    // categories.
    for (int r = 1; r < ag1->rowCountAll(); ++r) {
        const QString title = Tmylib::trim(ag1->cell(1, r));
        if (!title.isEmpty())
            ag1->setCell(2, r, QString::number(Categories::accountCount(*dm, title)));
    }
    // This undoes what ag1ClickCell did, so after any change the next selection starts from a
    // clean rename box.
    Edit1->setEnabled(true);
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

void Tsetlb::mymsg(const QString& text)
{
    MsgBox::prompt(this, text);
}

// Copies the clicked row's title into the rename box; an empty title (the blank row) changes
// nothing. Edit1 is then disabled, so the old name can only come from the grid.
void Tsetlb::ag1ClickCell()
{
    const QString title = Tmylib::trim(ag1->currentCell(1));
    if (title.isEmpty())
        return;
    Edit1->setText(title);
    Edit1->setEnabled(false);
}

// Rename checks run in order: a category is picked, a new name is given, the name is not already
// in the grid's title column, and it is not too long.
void Tsetlb::SpeedButton1Click()
{
    const QString oldTitle = CleanText::title(Edit1->text());
    const QString newTitle = CleanText::title(Edit2->text());
    if (oldTitle.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("还没有选中想要修改的类别，请重新选择"));
        return;
    }
    if (newTitle.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("请输入新的类别名称，注意不能与原先的重复"));
        return;
    }
    // The duplicate check reads the grid, not the store, so it depends on myini having refilled
    // the grid after every change. Row 0 is scanned too, so a name equal to the title column's
    // header is refused as well.
    for (int r = 0; r < ag1->rowCountAll(); ++r) {
        if (ag1->cell(1, r) == newTitle) {
            MsgBox::notice(this, QStringLiteral("类别名重复，请换名"));
            return;
        }
    }
    if (newTitle.size() > Categories::kMaxTitle) {
        MsgBox::notice(this, tooLong());
        return;
    }
    // Once renamed, myini reloads titles and counts and clears and re-enables the edits before the
    // notice shows.
    Categories::rename(*dm, oldTitle, newTitle);
    myini();
    MsgBox::notice(this, QStringLiteral("修改完毕"));
}

// Deletes the category of the current row after a confirmation; a blank row does nothing.
void Tsetlb::SpeedButton2Click()
{
    const QString title = Tmylib::trim(ag1->currentCell(1));
    if (title.isEmpty())
        return;
    if (!MsgBox::confirm(this, QStringLiteral("确定要删除选定的类别吗?")))
        return;
    // remove returns false when the category still has accounts, and nothing is then deleted.
    if (!Categories::remove(*dm, title)) {
        mymsg(QStringLiteral("该类别下面存在网站，不能删除，只能改名"));
        return;
    }
    MsgBox::notice(this, QStringLiteral("删除成功"));
    myini();
}

// Adds the category typed in Edit3; the checks run in order: empty, too long, already in the
// store.
void Tsetlb::SpeedButton3Click()
{
    const QString title = CleanText::title(Edit3->text());
    if (title.isEmpty()) {
        mymsg(QStringLiteral("类别名不能为空"));
        return;
    }
    if (title.size() > Categories::kMaxTitle) {
        mymsg(tooLong());
        return;
    }
    if (Categories::exists(*dm, title)) {
        mymsg(QStringLiteral("该类别名已存在，请换名"));
    } else {
        Categories::add(*dm, title);
        mymsg(QStringLiteral("类别添加成功"));
    }
    // The grid is refilled and the edits emptied whether the add succeeded or the name already
    // existed.
    myini();
}

void Tsetlb::SpeedButton4Click()
{
    close();
}
