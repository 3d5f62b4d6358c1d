/*
 * Takes a mark of the database file from one open descriptor: fstat's identity, size and times,
 * plus the change counter that SqliteHeader::read parses from that same descriptor. Two marks are
 * then compared field by field. A journal beside the file, a file that is not a regular file, an
 * unreadable header or a WAL header all give an unknown mark, and an unknown mark compares unequal
 * to any mark, itself included.
 */
#include "core/store/FileMark.h"

#include "core/store/SqliteHeader.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileMark FileMark::of(const QString& path)
{
    FileMark mark;
    const QByteArray native = QFile::encodeName(path);
    struct stat journal;
    // The journal is looked for before the file is opened, so a write under way at that moment
    // gives no mark. SQLite names its rollback journal as the path plus "-journal".
    if (::stat((native + "-journal").constData(), &journal) == 0)
        return mark;
    // O_NOFOLLOW refuses a symbolic link in place of the file, and O_NONBLOCK keeps open from
    // waiting on a FIFO or device. The S_ISREG check below then turns those away.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return mark;
    struct stat info;
    std::optional<SqliteHeader> header;
    // The stat and the header both come from the same descriptor, so they describe one file even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        header = SqliteHeader::read(fd);
    ::close(fd);
    if (!header || header->wal)
        return mark;
    mark.known = true;
    mark.device = quint64(info.st_dev);
    mark.inode = quint64(info.st_ino);
    mark.size = qint64(info.st_size);
    mark.modifiedSec = qint64(info.st_mtim.tv_sec);
    mark.modifiedNsec = qint64(info.st_mtim.tv_nsec);
    mark.changedSec = qint64(info.st_ctim.tv_sec);
    mark.changedNsec = qint64(info.st_ctim.tv_nsec);
    mark.counter = header->changeCounter;
    return mark;
}

bool operator==(const FileMark& a, const FileMark& b)
{
    // known is required on both sides, so an unknown mark never equals anything, not even a copy
    // of itself.
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSec == b.modifiedSec && a.modifiedNsec == b.modifiedNsec && a.changedSec == b.changedSec &&
           a.changedNsec == b.changedNsec && a.counter == b.counter;
}
