// Times every text routine on 1 MiB texts of several shapes (the background requests run them on
// whatever the server answers). Prints each routine's worst time over the shapes, and for the same
// shapes at 64 KiB the time of the routines' step-by-step form, to show what the walk saves.
// Usage: bench_textroutines [KiB]
#include "ReferenceRoutines.h"
#include "core/util/mylib.h"

#include <QElapsedTimer>
#include <QList>
#include <cstdio>
#include <functional>

namespace {

// One text of a given shape, named for the printed table.
struct Shape
{
    const char* name;
    QString text;
};

QList<Shape> shapes(qsizetype size)
{
    // Repeats unit until the text reaches size code units, then cuts it to exactly size. For size
    // 10 and the unit "<td>ab " (7 units), two appends give 14 and left(10) keeps 10. The reserve
    // covers the last append's overshoot.
    auto fill = [size](const QString& unit) {
        QString t;
        t.reserve(size + unit.size());
        while (t.size() < size)
            t += unit;
        return t.left(size);
    };
    // Each shape but "one long stretch" is exactly size long. That one adds its markers around the
    // filled text, so it is 9 units longer (4 for "<td>", 5 for "</td>").
    return {
        {"many stretches", fill(QStringLiteral("<td>值 12</td> "))},
        {"openers only", fill(QStringLiteral("<td>ab "))},
        {"closers only", fill(QStringLiteral("</td>ab "))},
        {"one long stretch", QStringLiteral("<td>") + fill(QStringLiteral("中")) + QStringLiteral("</td>")},
        {"blanks", fill(QStringLiteral("  \r\n<td>  </td>  "))},
        {"markers overlapping", fill(QStringLiteral("<td<td>>"))},
    };
}

using Routine = std::function<QString(const QString&, const QString&, const QString&)>;

// Runs the routine once per shape with "<td>" and "</td>" as markers. It keeps the largest single
// elapsed time, converted from nanoseconds to milliseconds, so one slow shape decides the row.
double worstMs(const Routine& routine, const QList<Shape>& all)
{
    double worst = 0;
    for (const Shape& s : all) {
        QElapsedTimer t;
        t.start();
        const QString out = routine(s.text, QStringLiteral("<td>"), QStringLiteral("</td>"));
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        Q_UNUSED(out);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    // The size in KiB comes from the first argument, defaulting to 1024 (1 MiB). A non-numeric
    // argument converts to 0 and gives empty texts.
    const qsizetype kib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    const QList<Shape> big = shapes(kib * 1024);
    const QList<Shape> small = shapes(64 * 1024);
    // Each routine is paired with its step-by-step form: first is timed on both sizes, second only
    // at 64 KiB. mydels1tos2 is measured against Reference::dels1tos2. copyalltotd is wrapped so
    // it fits the three-argument Routine type, each call filling a fresh list.
    const QList<std::pair<const char*, std::pair<Routine, Routine>>> routines = {
        {"copyab", {Tmylib::copyab, Reference::copyab}},
        {"copyabnoab", {Tmylib::copyabnoab, Reference::copyabnoab}},
        {"copyabnoab2", {Tmylib::copyabnoab2, Reference::copyabnoab2}},
        {"copyallnos1s2", {Tmylib::copyallnos1s2, Reference::copyallnos1s2}},
        {"copyalls1tos2", {Tmylib::copyalls1tos2, Reference::copyalls1tos2}},
        {"copyalltotd",
         {[](const QString& s, const QString& a, const QString& b) {
              QStringList td;
              return Tmylib::copyalltotd(td, s, a, b);
          },
          [](const QString& s, const QString& a, const QString& b) {
              QStringList td;
              return Reference::copyalltotd(td, s, a, b);
          }}},
        {"copyonenos1s2", {Tmylib::copyonenos1s2, Reference::copyonenos1s2}},
        {"dels1tos2", {Tmylib::dels1tos2, Reference::dels1tos2}},
        {"mydels1tos2", {Tmylib::mydels1tos2, Reference::dels1tos2}},
        {"delab", {Tmylib::delab, Reference::delab}},
        {"mydelab", {Tmylib::mydelab, Reference::mydelab}},
        {"delabnospace", {Tmylib::delabnospace, Reference::delabnospace}},
    };
    // The shape count is big.size(), six here.
    std::printf("worst time over %lld shapes (goal at 1 MiB: under 50 ms)\n", qlonglong(big.size()));
    std::printf("%-14s %14s %16s %16s\n", "routine", "program", "program 64 KiB", "step by step 64 KiB");
    std::printf("%-14s %11lld KiB\n", "", qlonglong(kib));
    // Each row times the program routine at the chosen size and at 64 KiB, then the reference form
    // at 64 KiB.
    for (const auto& [name, pair] : routines)
        std::printf("%-14s %11.1f ms %13.1f ms %16.1f ms\n", name, worstMs(pair.first, big), worstMs(pair.first, small),
                    worstMs(pair.second, small));
    return 0;
}
