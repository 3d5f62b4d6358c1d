/*
 * Converts dates to and from text in the format kFormat, and reads stored dates from UTF-16 or
 * byte views through one template that checks the shape and the digits itself, with each caller
 * giving a lambda that yields the character code at an index.
 */
#include "util/Dates.h"

namespace Dates {

QString toText(const QDate& d)
{
    return d.isValid() ? d.toString(QLatin1String(kFormat)) : QString();
}

QDate fromText(const QString& text)
{
    return QDate::fromString(text.trimmed(), QLatin1String(kFormat));
}

namespace {
template <typename Text> QDate fromDigits(const Text& t, auto at)
{
    // Only the "dddd-dd-dd" shape passes. "2026-02-30" passes these checks, but QDate(2026, 2, 30)
    // is invalid, so an impossible day still gives an invalid date.
    if (t.size() != 10 || at(4) != '-' || at(7) != '-')
        return QDate();
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (at(i) < '0' || at(i) > '9')
            return QDate();
    auto digit = [&at](int i) { return at(i) - '0'; };
    return QDate(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), digit(5) * 10 + digit(6),
                 digit(8) * 10 + digit(9));
}
} // namespace

QDate fromStored(QStringView t)
{
    return fromDigits(t, [&t](int i) { return int(t[i].unicode()); });
}

QDate fromStored(QByteArrayView t)
{
    return fromDigits(t, [&t](int i) { return int(t[i]); });
}

} // namespace Dates
