/*
 * Decides where the program writes: data asks systemOwned about the program folder, else uses a
 * folder under the user's data location; syncToDisk flushes what was written.
 */
#include "core/util/Folders.h"

#include "core/util/mylib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

namespace Folders {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void syncToDisk(const QString& path)
{
    // Opened read-only only to get a descriptor for fsync; for a folder this flushes its list of
    // names.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QString& packageList()
{
    static QString list = QStringLiteral("/var/lib/dpkg/info/quillet.list");
    return list;
}

bool systemOwned(const QString& folder, const QString& list)
{
    // A folder this user cannot write or enter counts as the system's without reading the list; an
    // unreadable list counts as not owned.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return true;
    QFile names(list.isEmpty() ? packageList() : list);
    if (!names.open(QIODevice::ReadOnly))
        return false;
    const QString plain = QDir::cleanPath(folder);
    // Empty when the folder does not exist, so then only the cleaned path is compared.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    while (!names.atEnd()) {
        const QString line = QString::fromUtf8(names.readLine()).trimmed();
        if (line == plain || (!canonical.isEmpty() && line == canonical))
            return true;
    }
    return false;
}

QString data()
{
    const QString program = Tmylib::getpath();
    if (!systemOwned(program))
        return program;
    // Installed by the system: nothing is ever written there.
    const QString data =
        withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + QStringLiteral("Quillet/");
    QDir().mkpath(data);
    return data;
}

} // namespace Folders
