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

} // namespace Dates
