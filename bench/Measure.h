#pragma once
// What the benchmarks measure with: the process's memory, medians, and a figure of the program
// timed in turns with its floor in the same rounds, told as the median of the rounds' ratios with
// their range beside the machine's load average.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>

// A figure in KiB from a /proc file of this process: the line that starts with field.
inline long procKiB(const char* file, const char* field)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}
// The peak resident memory since the last resetPeak(), what is resident now, and the proportional
// memory (shared pages counted by their share), in KiB.
inline long peakKiB()
{
    return procKiB("/proc/self/status", "VmHWM:");
}
inline long rssKiB()
{
    return procKiB("/proc/self/status", "VmRSS:");
}
inline long pssKiB()
{
    return procKiB("/proc/self/smaps_rollup", "Pss:");
}
// Starts counting the peak afresh from what the process holds now, the memory freed before given
// back first (else later work would reuse it without its resident size growing).
inline void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double timedMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

inline double medianMs(int rounds, const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i)
        times << timedMs(work);
    return median(times);
}

// A figure of the program beside its floor, timed in turns in the same rounds (program, floor,
// program, floor, ...), so that a change of the machine's load between them moves both alike: the
// ratio is taken round by round, and its median and range are what is told.
struct Paired
{
    QList<double> program;
    QList<double> floor;
    double programMs() const { return median(program); }
    double floorMs() const { return median(floor); }
    QList<double> ratios() const
    {
        QList<double> r;
        // A round whose floor took no measurable time (the shell's start alone) gives no ratio.
        for (qsizetype i = 0; i < program.size() && i < floor.size(); ++i)
            if (floor[i] > 0)
                r << program[i] / floor[i];
        std::sort(r.begin(), r.end());
        return r;
    }
};

inline Paired paired(int rounds, const std::function<double()>& program, const std::function<double()>& floor)
{
    Paired p;
    for (int i = 0; i < rounds; ++i) {
        p.program << program();
        p.floor << floor();
    }
    return p;
}

// The same with the program's work timed here.
inline Paired timedPaired(int rounds, const std::function<void()>& program, const std::function<double()>& floor)
{
    return paired(rounds, std::function<double()>([&program] { return timedMs(program); }), floor);
}

// The machine's load average over 1, 5 and 15 minutes.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

// A table of paired figures: its title with the load average, then its columns.
inline void printHeader(const char* title)
{
    std::printf("\n%s (load average %s)\n%-34s %9s %11s %11s %7s %15s  %s\n", title, loadAverage().constData(),
                "", "rows", "program ms", "floor ms", "ratio", "range", "floor; goal");
}

// One row of it (rows < 0: none told).
inline void printPaired(const char* what, int rows, const Paired& p, const char* floorAndGoal)
{
    const QList<double> r = p.ratios();
    const QByteArray rowText = rows < 0 ? QByteArray("") : QByteArray::number(rows);
    std::printf("%-34s %9s %11.1f %11.1f %7.2f %7.2f-%-7.2f  %s\n", what, rowText.constData(), p.programMs(),
                p.floorMs(), r.isEmpty() ? 0.0 : r[r.size() / 2], r.isEmpty() ? 0.0 : r.first(),
                r.isEmpty() ? 0.0 : r.last(), floorAndGoal);
}
