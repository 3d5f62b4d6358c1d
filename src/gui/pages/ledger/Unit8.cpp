// The monthly target dialog.
#include "gui/pages/ledger/Unit8.h"

#include "core/ledger/Targets.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/NumericEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The window is flagged to stay on top of other windows while the target is set.
TForm8::TForm8(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm8"));
    setWindowTitle(QStringLiteral("设定本月目标值"));
    setFixedSize(428, 102);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    re1 = new NumericEdit(this);
    re1->setObjectName(QStringLiteral("re1"));
    re1->setPositiveGrouping(false);
    // 100 is the amount shown when setini finds no stored target for the month.
    re1->setValue(100);
    SpeedButton1 = Controls::button(this, "SpeedButton1", QStringLiteral("保存参数"));
    SpeedButton2 = Controls::button(this, "SpeedButton2", QStringLiteral("关闭"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("当前年份："), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前月份："), this), 0, 2);
    grid->addWidget(Edit2, 0, 3);
    // The label spans columns 0 to 2, so the amount field sits in column 3 under the month field.
    grid->addWidget(new QLabel(QStringLiteral("请输入您本月想要达到的目标金额："), this), 1, 0, 1, 3);
    grid->addWidget(re1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    // The button row spans all four columns, and its stretch pushes both buttons to the right.
    grid->addLayout(buttons, 2, 0, 1, 4);

    ErrorReport::connect(SpeedButton1, &QToolButton::clicked, this, &TForm8::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm8::SpeedButton2Click);
    Forms::keyboard(this, SpeedButton1);
}

void TForm8::setini()
{
    // Today is read once, so the year and month always come from the same date even if midnight
    // passes between the two calls.
    const QDate today = Clock::today();
    Edit1->setText(Targets::yearText(today));
    Edit2->setText(Targets::monthText(today));
    // The year and month fields are disabled, so only the current month can be set, but their text
    // is still what find and save receive.
    Edit1->setEnabled(false);
    Edit2->setEnabled(false);
    // Only a stored target replaces the amount; otherwise re1 keeps the value it already holds.
    if (const std::optional<double> target =
            Targets::find(*dm, Tmylib::trim(Edit1->text()), Tmylib::trim(Edit2->text())))
        re1->setValue(*target);
}

void TForm8::SpeedButton1Click()
{
    if (!re1->isValid()) {
        MsgBox::notice(this, QStringLiteral("请输入正确的目标金额"));
        return;
    }
    const bool changed = Targets::save(*dm, Tmylib::trim(Edit1->text()), Tmylib::trim(Edit2->text()), re1->value());
    // A true result from save shows the "modified" message, a false one the "added" message, and
    // the dialog closes after either.
    MsgBox::notice(this, changed ? QStringLiteral("修改成功") : QStringLiteral("添加成功"));
    accept();
}

void TForm8::SpeedButton2Click()
{
    reject();
}
