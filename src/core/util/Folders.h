#pragma once
// Where the program's files are: the folder it writes in beside the folder it ships in
// (Tmylib::getpath), the rule that keeps it out of a folder the system installed, and the small
// folder helpers the store and the backups share.
#include <QString>

namespace Folders {

// The folder the program writes in (syslib/, 系统数据/), ending in "/": the program folder when it
// is the user's (the build tree, an unpacked copy), else the same layout under the user's data
// folder ($XDG_DATA_HOME/Quillet/), made when first asked for. A folder the system's packages
// installed is never the user's, even for root. The files shipped with the program are always read
// from Tmylib::getpath().
QString data();
// The package manager's list of the files it installed for this program (dpkg's); a test may point
// it elsewhere.
QString& packageList();
// Whether folder is the system's: this user cannot write into it, or the package manager's list
// (packageList() when empty) names it.
bool systemOwned(const QString& folder, const QString& list = QString());
// folder with a "/" at its end.
QString withSlash(QString folder);
// Writes what the system holds of path (a file, or a folder and so the names in it) to the disk;
// nothing when it cannot be opened.
void syncToDisk(const QString& path);

} // namespace Folders
