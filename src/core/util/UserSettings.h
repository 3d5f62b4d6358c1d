#pragma once
// The user's own settings of the program that are not data (reminders and the like): one file in
// the user's config folder, $XDG_CONFIG_HOME/Quillet/quillet.conf, beside the key file.
#include <QString>

namespace UserSettings {

// The settings file; open it as QSettings(path(), QSettings::IniFormat).
QString path();

} // namespace UserSettings
