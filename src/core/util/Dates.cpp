/*
 * Writes and reads the yyyy-mm-dd text by digit places, leaving Qt's formatting and parsing for
 * the rare days the fast paths refuse.
 */
#include "core/util/Dates.h"

#include <cstring>

namespace Dates {

bool toAscii(const QDate& d, char* out)
{
    int year = 0;
    int month = 0;
    int day = 0;
    d.getDate(&year, &month, &day);
    // Each digit is taken by its place, so only four-digit years fit; e.g. 2024-03-07 gives
    // 2,0,2,4,-,0,3,-,0,7, with no terminating NUL.
    if (!d.isValid() || year < 1000 || year > 9999)
        return false;
    const char text[10] = {char('0' + year / 1000),
                           char('0' + year / 100 % 10),
                           char('0' + year / 10 % 10),
                           char('0' + year % 10),
                           '-',
                           char('0' + month / 10),
                           char('0' + month % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    std::memcpy(out, text, sizeof text);
    return true;
}

QString toText(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // The common case written out directly: a listing shows many thousands of days.
    char text[10];
    if (toAscii(d, text))
        return QString::fromLatin1(text, 10);
    // Years outside 1000 to 9999 go through Qt's formatting.
    return d.toString(QLatin1String(kFormat));
}

QDate fromText(const QString& text)
{
    return QDate::fromString(text.trimmed(), QLatin1String(kFormat));
}

QDate fromStored(QByteArrayView t)
{
    // Digits are checked one by one; a well-formed but impossible day such as 2024-02-30 still
    // gives an invalid QDate from the constructor.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return QDate();
    static constexpr int kPlaces[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    int d[8];
    for (int i = 0; i < 8; ++i) {
        d[i] = t[kPlaces[i]] - '0';
        if (d[i] < 0 || d[i] > 9)
            return QDate();
    }
    return QDate(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], d[4] * 10 + d[5], d[6] * 10 + d[7]);
}

} // namespace Dates
