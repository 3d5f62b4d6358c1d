#include "core/util/Dates.h"

namespace Dates {

QString toText(const QDate& d)
{
    return d.isValid() ? d.toString(QLatin1String(kFormat)) : QString();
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
