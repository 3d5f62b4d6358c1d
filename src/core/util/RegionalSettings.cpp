/*
 * Reads the system's short date format through Qt and, at start-up, asks a RegionalSettings to
 * switch to year-month-day. The Linux implementation can read the format but never sets it.
 */
#include "core/util/RegionalSettings.h"

#include "core/util/mylib.h"

#include <QLocale>

QString SystemRegionalSettings::shortDateFormat() const
{
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

bool SystemRegionalSettings::setFormats(const QString&, const QString&)
{
    return false;
}

void SystemRegionalSettings::broadcastChange() {}

namespace RegionalDates {

bool needsChange(const QString& systemFormat)
{
    // The buffer holds kBufferChars - 1 characters and a terminator: a longer text does not fit.
    if (systemFormat.size() > kBufferChars - 1)
        return true;
    // Blanks at either end and letter case are ignored: " YYYY-MM-DD" needs no change, while
    // "dd/MM/yyyy" does.
    return Tmylib::trim(systemFormat).toLower() != QLatin1String("yyyy-mm-dd");
}

bool apply(RegionalSettings& settings)
{
    if (!needsChange(settings.shortDateFormat()))
        return false;
    const bool changed = settings.setFormats(QStringLiteral("yyyy-MM-dd"), QStringLiteral("H:mm:ss"));
    // The broadcast is sent even when setFormats reported false.
    settings.broadcastChange();
    return changed;
}

} // namespace RegionalDates
