// The dialog of the maturity reminders' setting.
#include "gui/pages/investments/ReminderSettings.h"

#include "core/investments/Reminders.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QToolButton>

// Opens with the stored setting, so the check box and the day count show what is in effect now.
ReminderSettings::ReminderSettings(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReminderSettings"));
    setWindowTitle(QStringLiteral("到期提醒设置"));
    const Reminders::Settings current = Reminders::loadSettings();
    remindersOn = new QCheckBox(QStringLiteral("待收投资到期时提醒我"), this);
    remindersOn->setObjectName(QStringLiteral("remindersOn"));
    remindersOn->setChecked(current.enabled);
    daysAhead = new RangeSpinBox(this);
    daysAhead->setObjectName(QStringLiteral("daysAhead"));
    // The count can be 0 up to Reminders::kMaxDays; the spin box clamps anything typed outside
    // that range.
    daysAhead->setRange(0, Reminders::kMaxDays);
    daysAhead->setSuffix(QStringLiteral(" 天"));
    daysAhead->setValue(current.days);
    // The day count can be edited only while reminders are on; the connection below keeps the two
    // in step when the box is toggled.
    daysAhead->setEnabled(current.enabled);
    connect(remindersOn, &QCheckBox::toggled, daysAhead, &QSpinBox::setEnabled);
    auto* form = new QFormLayout;
    form->addRow(remindersOn);
    form->addRow(QStringLiteral("提前提醒："), daysAhead);
    saveButton = Controls::button(this, "saveButton", QStringLiteral("确定"));
    closeButton = Controls::button(this, "closeButton", QStringLiteral("取消"));
    Forms::editorLayout(this, form, saveButton, closeButton);
    ErrorReport::connect(saveButton, &QToolButton::clicked, this, &ReminderSettings::save);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    // The size is fixed after the layout is built, so the form keeps its compact shape.
    setFixedSize(300, 140);
}

void ReminderSettings::save()
{
    // Both values are saved even with reminders off, so the day count is still there when they are
    // turned on again.
    Reminders::saveSettings({remindersOn->isChecked(), daysAhead->value()});
    accept();
}
