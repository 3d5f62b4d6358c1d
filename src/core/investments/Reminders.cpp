/*
 * Picks the investments to remind about, words the reminder, and keeps its settings and memory in
 * the user's INI settings under the group "reminders". Memory is two sets of marks, "shown" and
 * "acknowledged", each keyed by investment id with the value "maturity day". A mark counts only
 * while its maturity still equals the investment's fda2, so moving a maturity date brings the
 * reminder back. due filters and sorts; message words the sorted list by its first entry.
 */
#include "core/investments/Reminders.h"

#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "core/util/UserSettings.h"

#include <QSettings>
#include <algorithm>

namespace Reminders {

namespace {
const QString kGroup = QStringLiteral("reminders");

// True only for a mark made today for the current maturity date.
bool sameDay(const QHash<qint64, Memory::Mark>& marks, const Investment& i, const QDate& day)
{
    const auto it = marks.constFind(i.id);
    return it != marks.cend() && it->maturity == i.fda2 && it->day == day;
}

// Matches the maturity date alone; the day the mark was made does not matter.
bool forMaturity(const QHash<qint64, Memory::Mark>& marks, const Investment& i)
{
    const auto it = marks.constFind(i.id);
    return it != marks.cend() && it->maturity == i.fda2;
}

QHash<qint64, Memory::Mark> readMarks(QSettings& s, const QString& name)
{
    QHash<qint64, Memory::Mark> marks;
    s.beginGroup(name);
    for (const QString& key : s.childKeys()) {
        // An entry reads "maturity day"; one whose key is not a number or whose dates do not both
        // read as valid is skipped.
        const QStringList parts = s.value(key).toString().split(QLatin1Char(' '));
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        const QDate maturity = Dates::fromText(parts.value(0));
        const QDate day = Dates::fromText(parts.value(1));
        if (ok && maturity.isValid() && day.isValid())
            marks.insert(id, {maturity, day});
    }
    s.endGroup();
    return marks;
}

void writeMarks(const QList<Investment>& which, const QDate& today, const QString& name)
{
    QSettings s(UserSettings::path(), QSettings::IniFormat);
    // Nested path such as "reminders/shown", the same place loadMemory reads from.
    s.beginGroup(kGroup + QLatin1Char('/') + name);
    for (const Investment& i : which)
        s.setValue(QString::number(i.id), Dates::toText(i.fda2) + QLatin1Char(' ') + Dates::toText(today));
    s.endGroup();
}
} // namespace

QList<Investment> due(const QList<Investment>& all, const QDate& today, int days, const Memory& memory)
{
    QList<Investment> out;
    for (const Investment& i : all) {
        if (!i.fda2.isValid())
            continue;
        // Days until maturity, negative once it has passed: today the 10th and fda2 the 12th gives
        // 2, which a setting of 3 days includes.
        const qint64 ahead = today.daysTo(i.fda2);
        if (ahead > days || sameDay(memory.shown, i, today))
            continue;
        // An overdue investment once acknowledged stays quiet on every later day for that
        // maturity; one still to come is quiet only on the day it was acknowledged.
        if (ahead < 0 ? forMaturity(memory.acknowledged, i) : sameDay(memory.acknowledged, i, today))
            continue;
        out << i;
    }
    // Stable, so investments of equal maturity keep their input order; the first is always the
    // earliest.
    std::stable_sort(out.begin(), out.end(), [](const Investment& a, const Investment& b) { return a.fda2 < b.fda2; });
    return out;
}

QString message(const QList<Investment>& due, const QDate& today)
{
    if (due.isEmpty())
        return QString();
    const Investment& first = due.first();
    // The past or future wording follows the earliest investment only.
    const QString when = today.daysTo(first.fda2) < 0 ? QStringLiteral("已于") : QStringLiteral("将于");
    if (due.size() == 1)
        return QStringLiteral("「%1」%2 %3 到期，预计收回 %4")
            .arg(first.name, when, Dates::toText(first.fda2), Money::toText(first.fout));
    // Those past their day and those still to come are told apart.
    const qsizetype overdue =
        std::count_if(due.cbegin(), due.cend(), [&today](const Investment& i) { return i.fda2 < today; });
    // An investment maturing today is not before today, so it counts as coming.
    const qsizetype coming = due.size() - overdue;
    const QString counted = overdue == 0   ? QStringLiteral("%1 笔投资即将到期").arg(coming)
                            : coming == 0 ? QStringLiteral("%1 笔投资已到期").arg(overdue)
                                          : QStringLiteral("%1 笔投资已到期、%2 笔即将到期").arg(overdue).arg(coming);
    return QStringLiteral("有 %1，最早的「%2」%3 %4 到期").arg(counted, first.name, when, Dates::toText(first.fda2));
}

Settings loadSettings()
{
    QSettings s(UserSettings::path(), QSettings::IniFormat);
    Settings out;
    out.enabled = s.value(kGroup + QStringLiteral("/enabled"), true).toBool();
    // Defaults to 3 days; a stored value outside 0 to kMaxDays is clamped, so -5 reads as 0.
    out.days = qBound(0, s.value(kGroup + QStringLiteral("/days"), 3).toInt(), kMaxDays);
    return out;
}

void saveSettings(const Settings& settings)
{
    QSettings s(UserSettings::path(), QSettings::IniFormat);
    s.setValue(kGroup + QStringLiteral("/enabled"), settings.enabled);
    s.setValue(kGroup + QStringLiteral("/days"), qBound(0, settings.days, kMaxDays));
}

Memory loadMemory()
{
    QSettings s(UserSettings::path(), QSettings::IniFormat);
    s.beginGroup(kGroup);
    Memory m;
    m.shown = readMarks(s, QStringLiteral("shown"));
    m.acknowledged = readMarks(s, QStringLiteral("acknowledged"));
    s.endGroup();
    return m;
}

void markShown(const QList<Investment>& shown, const QDate& today)
{
    writeMarks(shown, today, QStringLiteral("shown"));
}

void acknowledge(const QList<Investment>& shown, const QDate& today)
{
    // Writes the same kind of mark as markShown, but in the set that due checks by maturity for
    // overdue investments.
    writeMarks(shown, today, QStringLiteral("acknowledged"));
}

} // namespace Reminders
