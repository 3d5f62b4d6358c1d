// The investment editor.
#include "gui/pages/investments/Unit10.h"

#include "core/investments/Investments.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/NumericEdit.h"
#include "gui/widgets/RecordFlows.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// One dialog serves both modes: setini readies an add, while readini with pubid and whatdo ready
// an edit.
TForm10::TForm10(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm10"));
    setWindowTitle(QStringLiteral("投资收益"));
    setFixedSize(428, 245);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The placeholder quotes the same limit that maxLength enforces, so the two cannot drift
    // apart.
    Edit1->setMaxLength(Investments::kMaxName);
    Edit1->setPlaceholderText(QStringLiteral("最多%1个字").arg(Investments::kMaxName));
    re1 = new NumericEdit(this);
    re1->setObjectName(QStringLiteral("re1"));
    re2 = new NumericEdit(this);
    re2->setObjectName(QStringLiteral("re2"));
    rd = Controls::dateEdit(this, "rd");
    rd2 = Controls::dateEdit(this, "rd2");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    sb1 = Controls::button(this, "sb1", QStringLiteral("保存"));
    SpeedButton2 = Controls::button(this, "SpeedButton2", QStringLiteral("关闭"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称："), Edit1);
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(re1);
    amounts->addWidget(new QLabel(QStringLiteral("到期收益："), this));
    amounts->addWidget(re2);
    form->addRow(QStringLiteral("投入金额："), amounts);
    auto* dates = new QHBoxLayout;
    dates->addWidget(rd);
    dates->addWidget(new QLabel(QStringLiteral("到期日期："), this));
    dates->addWidget(rd2);
    form->addRow(QStringLiteral("投资日期"), dates);
    form->addRow(QStringLiteral("备注："), Memo1);
    Forms::editorLayout(this, form, sb1, SpeedButton2);

    ErrorReport::connect(sb1, &QToolButton::clicked, this, &TForm10::sb1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm10::SpeedButton2Click);
}

// Default values for an add: for example, the maturity date is set 30 days after today.
void TForm10::setini()
{
    Edit1->clear();
    Memo1->clear();
    re1->setValue(0);
    re2->setValue(0);
    rd->setDate(Clock::today());
    rd2->setDate(Clock::today().addDays(30));
}

void TForm10::readini(const QString& id)
{
    bool ok = false;
    // The key text is trimmed before parsing, so " 12" reads as 12; text that is not a number
    // gives ok false and no lookup is made.
    const qint64 key = Tmylib::trim(id).toLongLong(&ok);
    const std::optional<Investment> i = ok ? Investments::find(*dm, key) : std::nullopt;
    if (!i)
        return;
    Edit1->setText(i->name);
    re1->setAmount(i->fin);
    re2->setAmount(i->fout);
    // An invalid stored date leaves whatever date the edit held, so setini should run before
    // readini.
    if (i->fda2.isValid())
        rd2->setDate(i->fda2);
    if (i->fda.isValid())
        rd->setDate(i->fda);
    Memo1->setPlainText(i->dem);
}

// Checks run in order (name, invested amount not negative, both amounts readable, investment
// date), and the first that fails shows its message and stops the save.
void TForm10::sb1Click()
{
    const QString name = CleanText::title(Edit1->text());
    if (name.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("请输入一下投资项目的名称"));
        return;
    }
    // Only the invested amount is refused when negative; the return is not checked for sign here.
    if (re1->value() < 0) {
        MsgBox::notice(this, QStringLiteral("收入不能输入负的哦"));
        return;
    }
    // amount() gives no value when the text cannot be read as an amount; that case and the edits'
    // own isValid both lead to the same message.
    const std::optional<qint64> fin = re1->amount();
    const std::optional<qint64> fout = re2->amount();
    if (!re1->isValid() || !re2->isValid() || !fin || !fout) {
        MsgBox::notice(this, QStringLiteral("请输入正确的金额"));
        return;
    }
    if (Tmylib::trim(rd->text()).isEmpty() || !rd->date().isValid()) {
        MsgBox::notice(this, QStringLiteral("请选择投资日期"));
        return;
    }
    // The key is 0 for an add; in edit mode the update lambda replaces it with pubid's number and
    // returns false without touching the store when pubid is not a number.
    Investment i{0, name, *fin, *fout, rd->date(), rd2->date(), Memo1->toPlainText()};
    RecordFlows::finish(
        this, whatdo, [&] { Investments::add(*dm, i); },
        [&] {
            bool ok = false;
            i.id = Tmylib::trim(pubid).toLongLong(&ok);
            return ok && Investments::update(*dm, i);
        });
}

void TForm10::SpeedButton2Click()
{
    reject();
}
