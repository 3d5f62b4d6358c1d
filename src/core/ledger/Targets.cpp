/*
 * Monthly targets live in table mymb, one amount per year and month text. find and save both look
 * up the month's lowest-id record through kLookup; save updates that record or inserts a new one.
 * getmb reads the target for today's month. bar turns a month's total and target into a BarState,
 * whose percent() reports progress.
 */
#include "core/ledger/Targets.h"

#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/mylib.h"

#include <cmath>

int BarState::percent() const
{
    // Example: minimum 0, maximum 200, position 50 gives 25.
    const int range = maximum - minimum;
    if (range <= 0)
        return 0;
    return int(std::lround(double(position - minimum) * 100.0 / double(range)));
}

namespace Targets {

namespace {
const QString kLookup = QStringLiteral("SELECT id, mm FROM mymb WHERE year1 = ? AND month1 = ? ORDER BY id LIMIT 1");

int wholeUnits(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Truncates toward zero, then clamps to int range, so 12.9 gives 12 and -0.5 gives 0.
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}
} // namespace

QString yearText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy"));
}

QString monthText(const QDate& day)
{
    return day.toString(QStringLiteral("MM"));
}

std::optional<double> find(Tdm& dm, const QString& year, const QString& month)
{
    DbSession db(dm);
    const auto rows = db->select(kLookup, {year, month});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("mm")).toDouble();
}

bool save(Tdm& dm, const QString& typedYear, const QString& typedMonth, double amount)
{
    // save cleans the typed texts, but find does not, so its callers pass yearText/monthText
    // forms.
    const QString year = CleanText::field(typedYear);
    const QString month = CleanText::field(typedMonth);
    if (year.isEmpty() || month.isEmpty())
        throw StoreError(QStringLiteral("请输入目标所属的年份和月份"));
    DbSession db(dm);
    const auto rows = db->select(kLookup, {year, month});
    if (!rows.isEmpty()) {
        db->exec(QStringLiteral("UPDATE mymb SET year1 = ?, month1 = ?, mm = ? WHERE id = ?"),
                 {year, month, amount, rows.first().value(QStringLiteral("id"))});
        return true;
    }
    db->insert(QStringLiteral("INSERT INTO mymb (year1, month1, mm) VALUES (?, ?, ?)"), {year, month, amount});
    return false;
}

double getmb(Tdm& dm, const QDate& today)
{
    return find(dm, yearText(today), monthText(today)).value_or(0);
}

BarState bar(double total, double target)
{
    BarState b;
    b.minimum = 0;
    // A negative target gives maximum 0, so position is clamped to 0 and percent() returns 0.
    b.maximum = std::max(0, wholeUnits(target));
    b.position = std::clamp(wholeUnits(total), b.minimum, b.maximum);
    return b;
}

} // namespace Targets
