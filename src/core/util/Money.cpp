/*
 * Amounts are held as whole ten-thousandths in qint64: fromText reads the digits exactly,
 * fromDouble rounds, and toText and total write them back through one 128-bit formatter, so sums
 * cannot overflow.
 */
#include "core/util/Money.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace Money {

std::optional<qint64> fromDouble(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) > kMaxAmount)
        return std::nullopt;
    // Rounds to the nearest ten-thousandth, e.g. 0.00006 gives 1.
    return std::llround(amount * double(kScale));
}

std::optional<qint64> fromText(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    QString whole = m.captured(2);
    QString decimals = m.captured(3);
    if (!m.hasMatch() || (whole.isEmpty() && decimals.isEmpty()))
        return std::nullopt;
    // The digits themselves, never through a double: exact to the ten-thousandth.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // At most 13 whole digits once leading zeros are gone, which keeps whole times kScale inside
    // qint64 before the range check.
    if (whole.size() > 13)
        return std::nullopt;
    qint64 scaled = whole.toLongLong() * kScale;
    // Only the fifth decimal decides rounding: 12.34567 gives 120000 + 3456 + 1 = 123457.
    const bool roundUp = decimals.size() > 4 && decimals.at(4) >= QLatin1Char('5');
    decimals = decimals.left(4).leftJustified(4, QLatin1Char('0'));
    scaled += decimals.toLongLong() + (roundUp ? 1 : 0);
    if (scaled > qint64(kMaxAmount) * kScale)
        return std::nullopt;
    // A missing or '+' sign keeps the amount positive.
    return m.captured(1) == QLatin1String("-") ? -scaled : scaled;
}

double toDouble(qint64 scaled)
{
    return double(scaled) / double(kScale);
}

namespace {
// The shortest decimal text of an amount in ten-thousandths held in 128 bits.
QString wideText(__int128 scaled)
{
    const bool negative = scaled < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(scaled) : scaled;
    // E.g. 123450 splits into fraction 3450 and whole 12, then trailing zeros go: 12.345.
    const auto fractionDigits = quint64(magnitude % kScale);
    magnitude /= kScale;
    QString whole;
    do {
        whole.prepend(QLatin1Char(char('0' + int(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude != 0);
    QString fraction = QStringLiteral("%1").arg(fractionDigits, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        whole += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + whole : whole;
}
} // namespace

QString toText(qint64 scaled)
{
    return wideText(scaled);
}

Total total(const QList<qint64>& scaled)
{
    // Summed in 128 bits so that many large amounts cannot overflow; the double is derived from
    // the same sum.
    __int128 sum = 0;
    for (qint64 v : scaled)
        sum += v;
    return {wideText(sum), double(sum) / double(kScale)};
}

} // namespace Money
