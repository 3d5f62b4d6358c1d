#pragma once
// The maturity reminders: once the main window is shown with nothing open over it, and again
// whenever the date changes while the program runs, the investments due are shown through the
// notifier the window carries. Clicking the message asks for the investments page with the first
// of them chosen; closing the popup through its close area acknowledges them for the day.
#include "core/investments/Investments.h"

#include <QDate>
#include <QObject>
#include <QPointer>

class DailyLook;
class QWidget;
class TMSN_Msg;
class TMsgForm;

class MaturityReminder : public QObject
{
    Q_OBJECT
public:
    // window: the main window; notifier: the component it carries.
    MaturityReminder(QWidget* window, TMSN_Msg* notifier);

    // Starts looking: the first look once the window is shown and free, then at every new day.
    void start();
    // Looks now (when switched on): shows the investments due, if any. The popup shown, or none.
    TMsgForm* remind();

signals:
    // The user clicked a reminder: the investments page, with this investment chosen.
    void openInvestment(qint64 id);

private:
    QWidget* m_window;
    TMSN_Msg* m_notifier;
    DailyLook* m_daily;
    QPointer<TMsgForm> m_popup;
};
