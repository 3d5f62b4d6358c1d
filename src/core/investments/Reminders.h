#pragma once
// Maturity reminders: which pending investments to remind the user of today, and what was already
// shown or acknowledged. What the user acknowledged and the reminders' setting live in the user's
// settings (QSettings, the user's config folder), never in the database's tables.
#include "core/investments/Investments.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace Reminders {

inline constexpr int kMaxDays = 30;

struct Settings
{
    bool enabled = true;
    int days = 3; // remind this many days ahead, 0 to kMaxDays
};

// What the program remembers of an investment's reminders, each for the maturity date it was about
// (a changed date makes the investment due again).
struct Memory
{
    struct Mark
    {
        QDate maturity;
        QDate day;
    };
    QHash<qint64, Mark> shown;        // the day a reminder last showed it
    QHash<qint64, Mark> acknowledged; // the day the user closed a reminder that showed it
};

// The investments to remind of today, the nearest maturity first: a maturity today, within the next
// days, or past and never acknowledged; none shown already today; an upcoming one acknowledged
// today waits for tomorrow. An investment without a maturity date is never due.
QList<Investment> due(const QList<Investment>& all, const QDate& today, int days, const Memory& memory);
// The reminder's text: one investment by name, date and return, several as a count with the nearest.
QString message(const QList<Investment>& due, const QDate& today);

// The setting and the memory, kept in the user's settings.
Settings loadSettings();
void saveSettings(const Settings& settings);
Memory loadMemory();
// Notes that the reminder of today showed these investments, or that the user acknowledged it.
void markShown(const QList<Investment>& shown, const QDate& today);
void acknowledge(const QList<Investment>& shown, const QDate& today);

} // namespace Reminders
