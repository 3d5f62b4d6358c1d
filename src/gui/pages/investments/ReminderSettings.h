#pragma once
// ReminderSettings: the dialog "到期提醒设置": maturity reminders on or off, and how many days ahead.
#include <QDialog>

class QCheckBox;
class QSpinBox;
class QToolButton;

class ReminderSettings : public QDialog
{
    Q_OBJECT
public:
    explicit ReminderSettings(QWidget* parent = nullptr);

    QCheckBox* remindersOn;
    QSpinBox* daysAhead;
    QToolButton* saveButton;
    QToolButton* closeButton;

    // Saves the setting into the user's settings and closes.
    void save();
};
