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

QDate fromStored(QStringView t)
{
    auto digit = [&t](int i) { return t[i].unicode() - '0'; };
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return QDate();
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return QDate();
    return QDate(digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), digit(5) * 10 + digit(6),
                 digit(8) * 10 + digit(9));
}

} // namespace Dates
