/*
 * Keeps an optional pinned moment in a function-local static; now and today read it when it is
 * set, else the system clock.
 */
#include "core/util/Clock.h"

#include <optional>

namespace {
std::optional<QDateTime>& pinned()
{
    static std::optional<QDateTime> moment;
    return moment;
}
} // namespace

QDateTime Clock::now()
{
    return pinned() ? *pinned() : QDateTime::currentDateTime();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::set(const QDateTime& moment)
{
    pinned() = moment;
}

void Clock::set(const QDate& day)
{
    pinned() = QDateTime(day, QTime(0, 0));
}

void Clock::reset()
{
    pinned().reset();
}
