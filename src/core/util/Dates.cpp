#include "core/util/Dates.h"

#include <cstring>

namespace Dates {

bool toAscii(const QDate& d, char* out)
{
    int year = 0;
    int month = 0;
    int day = 0;
    d.getDate(&year, &month, &day);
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
    return d.toString(QLatin1String(kFormat));
}

QDate fromText(const QString& text)
{
    return QDate::fromString(text.trimmed(), QLatin1String(kFormat));
}

QDate fromStored(QByteArrayView t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return QDate();
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9')
            return QDate();
    auto digit = [&t](int i) { return t[i] - '0'; };
    return QDate(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), digit(5) * 10 + digit(6),
                 digit(8) * 10 + digit(9));
}

} // namespace Dates
