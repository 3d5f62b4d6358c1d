#pragma once
// Amounts of money: kept as whole ten-thousandths, shown in their shortest decimal form.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Money {

// Ten-thousandths per unit.
inline constexpr qint64 kScale = 10000;
// The largest amount the program takes (well inside what ten-thousandths in 64 bits can hold).
inline constexpr double kMaxAmount = 1e12;

// An amount rounded to four decimals, in ten-thousandths; empty when it is not a finite number
// within ±kMaxAmount.
std::optional<qint64> fromDouble(double amount);
// A plain decimal text as ten-thousandths, exactly: digits with an optional sign ("-" or "+") and an
// optional point with decimals ("1234.5678", "-12", ".5"), a fifth decimal rounding half up; empty
// when it is not one or lies beyond ±kMaxAmount.
std::optional<qint64> fromText(const QString& text);
// An amount in ten-thousandths as a double.
double toDouble(qint64 scaled);
// An amount in ten-thousandths as its shortest decimal text: no grouping, no trailing zeros,
// at most four decimals (100, 12.5, 0.0125, -3).
QString toText(qint64 scaled);
// The exact sum of amounts in ten-thousandths, however large it grows: its shortest decimal text,
// and its value as a double.
struct Total
{
    QString text;
    double value;
};
Total total(const QList<qint64>& scaled);

} // namespace Money
