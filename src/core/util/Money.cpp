#include "core/util/Money.h"

#include <QLocale>
#include <cmath>

namespace Money {

std::optional<qint64> fromDouble(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) > kMaxAmount)
        return std::nullopt;
    return std::llround(amount * double(kScale));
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
    __int128 sum = 0;
    for (qint64 v : scaled)
        sum += v;
    return {wideText(sum), double(sum) / double(kScale)};
}

} // namespace Money
