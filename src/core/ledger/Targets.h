#pragma once
// Monthly income targets (table mymb) and the completion bar they drive.
#include <QDate>
#include <QString>
#include <optional>

class Tdm;

struct BarState
{
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    // Whole percentage of position within the range; 0 when the range is empty.
    int percent() const;
};

namespace Targets {

// The year as four digits and the month as two, as the table keeps them.
QString yearText(const QDate& day);
QString monthText(const QDate& day);

// The target stored for that year and month (first record), if any.
std::optional<double> find(Tdm& dm, const QString& year, const QString& month);
// Stores the target: changes the month's first record, or adds one. True when it changed one.
bool save(Tdm& dm, const QString& year, const QString& month, double amount);
// The target of the month of today, 0 when none is stored.
double getmb(Tdm& dm, const QDate& today);

// The bar for a month's total against its target: whole units, never beyond 100 percent; a
// negative target shows no progress.
BarState bar(double total, double target);

} // namespace Targets
