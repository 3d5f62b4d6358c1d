/*
 * Converts amounts between doubles and integers scaled by kScale, and writes scaled amounts as
 * exact decimal text. It also formats totals and parses cell text in the C locale, so the user's
 * locale never changes the result.
 */
#include "util/Money.h"

#include <QLocale>
#include <cmath>

namespace Money {

std::optional<qint64> fromDouble(double amount)
{
    // NaN, infinities and amounts beyond kMaxAmount give no value rather than an overflowing
    // integer.
    if (!std::isfinite(amount) || std::fabs(amount) > kMaxAmount)
        return std::nullopt;
    return std::llround(amount * double(kScale));
}

double toDouble(qint64 scaled)
{
    return double(scaled) / double(kScale);
}

QString toText(qint64 scaled)
{
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the lowest qint64 value from overflowing.
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString text = QString::number(magnitude / quint64(kScale));
    // A remainder of 500 becomes "0500", then "05" once the trailing zeros are cut. A zero
    // remainder leaves nothing, so no point is written.
    QString fraction = QStringLiteral("%1").arg(magnitude % quint64(kScale), 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

QString totalText(double sum)
{
    if (sum == 0)
        return QStringLiteral("0");
    return QLocale::c().toString(sum, 'g', 15);
}

double cellValue(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // Text that does not parse counts as 0.
    return ok ? v : 0;
}

} // namespace Money
