// The income entry editor.
#include "gui/pages/ledger/Unit7.h"

#include "core/ledger/Ledger.h"
#include "core/ledger/Sources.h"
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

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The dialog keeps a fixed size of 447 by 254, and the same object serves both adding and editing,
// chosen by whatdo.
TForm7::TForm7(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("新增一笔"));
    setFixedSize(447, 254);

    fc1 = new QComboBox(this);
    fc1->setObjectName(QStringLiteral("fc1"));
    fc1->setEditable(true);
    // The combo box is editable but NoInsert stops typed text from becoming an item, so a new
    // source name reaches the list only through Sources::registerName when the entry is saved.
    fc1->setInsertPolicy(QComboBox::NoInsert);
    re1 = new NumericEdit(this);
    re1->setObjectName(QStringLiteral("re1"));
    rd = Controls::dateEdit(this, "rd");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);
    sb1 = Controls::button(this, "sb1", QStringLiteral("保存"));
    SpeedButton2 = Controls::button(this, "SpeedButton2", QStringLiteral("关闭"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("收入来源："), fc1);
    form->addRow(QStringLiteral("收入金额："), re1);
    form->addRow(QStringLiteral("到账日期："), rd);
    form->addRow(QStringLiteral("备注："), Memo1);
    Forms::editorLayout(this, form, sb1, SpeedButton2);

    ErrorReport::connect(sb1, &QToolButton::clicked, this, &TForm7::sb1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm7::SpeedButton2Click);
}

void TForm7::setini()
{
    // The edit text is cleared before readlb runs, because readlb keeps and restores whatever text
    // the box holds.
    fc1->setEditText(QString());
    re1->setValue(0);
    rd->setDate(Clock::today());
    Memo1->clear();
    readlb();
}

void TForm7::readlb()
{
    // Adding items to an empty combo box can select the first one and overwrite the typed text, so
    // the text is saved first and written back after the index is cleared.
    const QString typed = fc1->currentText();
    fc1->addItems(Sources::names(*dm));
    fc1->setCurrentIndex(-1);
    fc1->setEditText(typed);
}

void TForm7::readini(const QString& id)
{
    bool ok = false;
    // The key is trimmed and parsed as a number; text that is not a number skips the lookup and
    // leaves the fields untouched.
    const qint64 key = Tmylib::trim(id).toLongLong(&ok);
    const std::optional<Entry> e = ok ? Ledger::find(*dm, key) : std::nullopt;
    if (!e)
        return;
    fc1->setEditText(e->fin);
    re1->setAmount(e->fm);
    rd->setDate(e->fda);
    Memo1->setPlainText(e->dem);
}

void TForm7::sb1Click()
{
    // The source is cleaned first, so both the empty check and the length limit apply to the
    // cleaned text.
    const QString source = CleanText::title(fc1->currentText());
    if (source.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("请选择或输入一下收入来源"));
        return;
    }
    if (source.size() > Sources::kMaxName) {
        MsgBox::notice(this, QStringLiteral("收入来源名称不能超过%1个字符").arg(Sources::kMaxName));
        return;
    }
    // Negative values are tested before amount() so they get their own message instead of the
    // general invalid-amount one.
    if (re1->value() < 0) {
        MsgBox::notice(this, QStringLiteral("收入不能输入负的哦"));
        return;
    }
    const std::optional<qint64> amount = re1->amount();
    if (!re1->isValid() || !amount) {
        MsgBox::notice(this, QStringLiteral("请输入正确的收入金额"));
        return;
    }
    if (Tmylib::trim(rd->text()).isEmpty() || !rd->date().isValid()) {
        MsgBox::notice(this, QStringLiteral("请选择入账日期"));
        return;
    }
    // The source name is registered before the entry is written, whichever way the write then
    // goes.
    Sources::registerName(*dm, source);
    // Id 0 is the placeholder for a new entry; the edit branch replaces it with the key parsed
    // from pubid.
    Entry e{0, source, *amount, rd->date(), Memo1->toPlainText()};
    RecordFlows::finish(
        this, whatdo, [&] { Ledger::add(*dm, e); },
        [&] {
            bool ok = false;
            // A pubid of " 42 " becomes 42; text that is not a number makes ok false, so update is
            // never called and the lambda returns false.
            e.id = Tmylib::trim(pubid).toLongLong(&ok);
            return ok && Ledger::update(*dm, e);
        });
}

void TForm7::SpeedButton2Click()
{
    reject();
}
