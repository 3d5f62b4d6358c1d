// The account editor.
#include "gui/pages/accounts/Unit2.h"

#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/RecordFlows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the editor's widgets and layout once, so the same dialog serves both modes: setini
// prepares it for an add, and readlb followed by readini prepares it for an edit.
TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("账号维护"));
    setFixedSize(470, 278);

    // Each line edit is capped at the width that the store gives for its field, so the user cannot
    // type past what the store accepts.
    auto makeEdit = [this](const char* name, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(width);
        return e;
    };
    Edit5 = makeEdit("Edit5", Accounts::kWebname);
    Edit6 = makeEdit("Edit6", Accounts::kWeburl);
    Edit7 = makeEdit("Edit7", Accounts::kRegname);
    // The password's width counts characters, and a character may take two of the edit's units; the
    // store refuses more than its width with a message.
    Edit8 = makeEdit("Edit8", 2 * Accounts::kPass);
    // The box is not editable, so a category can only be one of the titles that readlb put in;
    // readlb must run before readini, or readini's findText has nothing to match.
    fc1 = new QComboBox(this);
    fc1->setObjectName(QStringLiteral("fc1"));
    fc1->setEditable(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);

    sb9 = Controls::button(this, "sb9", QStringLiteral("保存"));
    SpeedButton1 = Controls::button(this, "SpeedButton1", QStringLiteral("关闭"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("网站名称："), Edit5);
    form->addRow(QStringLiteral("网址："), Edit6);
    form->addRow(QStringLiteral("注册用户名："), Edit7);
    form->addRow(QStringLiteral("密码："), Edit8);
    // Every typed value is kept without the spaces at its ends; for a password the user is told so
    // while typing, before anything is saved.
    passNote = new QLabel(QStringLiteral("注意：密码两端的空格不会保存。"), this);
    passNote->setObjectName(QStringLiteral("passNote"));
    passNote->setStyleSheet(QStringLiteral("color: #b00020;"));
    passNote->hide();
    form->addRow(QString(), passNote);
    form->addRow(QStringLiteral("所属类别："), fc1);
    form->addRow(QStringLiteral("备注："), Memo1);
    Forms::editorLayout(this, form, sb9, SpeedButton1);

    ErrorReport::connect(sb9, &QToolButton::clicked, this, &TForm2::sb9Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);
    // The note appears whenever trimming would change the text: " abc" trims to "abc", which
    // differs, so the note shows, while "abc" and an empty field leave it hidden.
    connect(Edit8, &QLineEdit::textChanged, this,
            [this](const QString& typed) { passNote->setVisible(Tmylib::trim(typed) != typed); });
}

// Readies the dialog for an add; Edit5 must be enabled again because readini disables it for an
// edit.
void TForm2::setini()
{
    Edit5->setEnabled(true);
    for (QLineEdit* e : {Edit5, Edit6, Edit7, Edit8})
        e->clear();
    Memo1->clear();
    // Index -1 leaves currentText empty, so sb9Click refuses to save until the user picks a
    // category.
    fc1->setCurrentIndex(-1);
}

void TForm2::readlb()
{
    // Cleared first so that calling readlb again does not list each title twice.
    fc1->clear();
    fc1->addItems(Categories::titles(*dm));
    fc1->setCurrentIndex(-1);
}

bool TForm2::readini(const QString& webname)
{
    // The name is trimmed before the lookup, so a name given with spaces at its ends still finds
    // its account.
    const std::optional<Account> a = Accounts::find(*dm, Tmylib::trim(webname));
    if (!a) {
        MsgBox::notice(this, QStringLiteral("该条记录不存在，无法编辑"));
        // On a missing account the dialog closes itself with a rejected result, and the false
        // return tells the caller not to go on showing it.
        reject();
        return false;
    }
    Edit5->setText(a->webname);
    // The site name is the key that the update finds the record by, so it cannot be changed while
    // editing.
    Edit5->setEnabled(false);
    Edit6->setText(a->weburl);
    Edit7->setText(a->regname);
    Edit8->setText(a->pass);
    Memo1->setPlainText(a->dem);
    // findText gives -1 when the stored category is no longer listed; no category is then chosen,
    // and the user must pick one before saving.
    fc1->setCurrentIndex(fc1->findText(a->lb, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return true;
}

void TForm2::refuse(const QString& text, QWidget* focus)
{
    MsgBox::notice(this, text);
    focus->setFocus();
}

// The checks run in order (name, address, category), and the first that fails shows its message,
// moves the focus and stops the save.
void TForm2::sb9Click()
{
    if (CleanText::title(Edit5->text()).isEmpty())
        return refuse(QStringLiteral("请输入网站名称"), Edit5);
    if (Tmylib::trim(Edit6->text()).isEmpty())
        return refuse(QStringLiteral("请输入网站地址"), Edit6);
    if (CleanText::title(fc1->currentText()).isEmpty())
        return refuse(QStringLiteral("没有选择所属分类，如果还没有分类信息，请先进行添加分类"), fc1);

    // The site name is put through CleanText::title, the same form that the emptiness check and
    // the duplicate lookup below use.
    const Account a{CleanText::title(Edit5->text()), Edit6->text(),       Edit7->text(), Edit8->text(),
                    fc1->currentText(),          Memo1->toPlainText()};
    // Only an add can collide with an existing name; while editing, the name field is disabled and
    // still holds the record's own name.
    if (whatdo == 1 && Accounts::find(*dm, a.webname)) {
        MsgBox::notice(this, QStringLiteral("该网站名称已存在，请换名"));
        return;
    }
    // finish picks the add or the update by whatdo; the update's boolean result goes to finish,
    // and the lambdas capture a by reference, which holds only while finish runs inside this call.
    RecordFlows::finish(
        this, whatdo, [&] { Accounts::add(*dm, a); }, [&] { return Accounts::update(*dm, a); });
}

void TForm2::SpeedButton1Click()
{
    reject();
}
