/*
 * Appends the fixed subpath to Qt's writable generic config location; no folder is created here.
 */
#include "core/util/UserSettings.h"

#include <QStandardPaths>

namespace UserSettings {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillet/quillet.conf");
}

} // namespace UserSettings
