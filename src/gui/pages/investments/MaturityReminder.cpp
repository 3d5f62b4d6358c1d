// The maturity reminders through the notifier.
#include "gui/pages/investments/MaturityReminder.h"

#include "core/investments/Reminders.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "gui/widgets/DailyLook.h"
#include "gui/widgets/notifier/MSN_Msg.h"
#include "gui/widgets/notifier/MsgFrm.h"

#include <QWidget>

// The reminder is a child of the window, so it is freed with it; DailyLook calls remind at each of
// its looks.
MaturityReminder::MaturityReminder(QWidget* window, TMSN_Msg* notifier)
    : QObject(window)
    , m_window(window)
    , m_notifier(notifier)
    , m_daily(new DailyLook(
          window, [this] { remind(); }, this))
{}

void MaturityReminder::start()
{
    m_daily->start();
}

TMsgForm* MaturityReminder::remind()
{
    // Settings are read at every look, so a change in ReminderSettings takes effect at the next
    // look without a restart; no data module means nothing is read.
    const Reminders::Settings settings = Reminders::loadSettings();
    if (!settings.enabled || !dm)
        return nullptr;
    const QDate today = Clock::today();
    QList<Investment> all;
    try {
        all = Investments::all(*dm);
    } catch (const std::exception& e) {
        // A database that cannot be read now (not made yet, held by another program) is looked at
        // again tomorrow; a reminder never interrupts with an error.
        qWarning("maturity reminders: %s", e.what());
        return nullptr;
    }
    // due filters the investments by the day, the days ahead and the remembered showings, so one
    // already dealt with is not shown again.
    const QList<Investment> due = Reminders::due(all, today, settings.days, Reminders::loadMemory());
    if (due.isEmpty())
        return nullptr;
    // An earlier popup still open is closed first; m_popup is a QPointer, so it is null once that
    // popup has gone.
    if (m_popup)
        m_popup->close();
    m_notifier->setMsgCaption(QStringLiteral("到期提醒"));
    m_notifier->setMsgAppName(QStringLiteral("Quillet"));
    m_notifier->setMsgInfo(Reminders::message(due, today));
    m_notifier->setMyurl(QString());
    m_notifier->setShowKind(TMSN_Msg::mkInfo);
    m_notifier->setPosition(TMSN_Msg::spRightBottom);
    m_notifier->setAutoClose(false);
    TMsgForm* popup = m_notifier->Show();
    // When no popup is shown, nothing is marked, so the same investments are found again at the
    // next look.
    if (!popup)
        return nullptr;
    m_popup = popup;
    Reminders::markShown(due, today);
    const qint64 first = due.first().id;
    connect(popup, &TMsgForm::messageClicked, this, [this, first] { emit openInvestment(first); });
    // due and today are copied into the lambda, so the acknowledgement is for the day of the
    // showing even if the popup is closed later.
    connect(popup, &TMsgForm::closedByUser, this, [due, today] { Reminders::acknowledge(due, today); });
    return popup;
}
