#pragma once
// The program's one source of "today" and "now"; tests pin it to any moment.
#include <QDateTime>

class Clock
{
public:
    // The current local date and time, or the pinned moment when one is set.
    static QDateTime now();
    // The date part of now().
    static QDate today();
    // Pins the clock at a moment; it stays there until reset().
    static void set(const QDateTime& moment);
    // Pins the clock at the start of a day.
    static void set(const QDate& day);
    // Lets the clock follow the system time again.
    static void reset();
};
