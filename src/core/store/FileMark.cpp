#include "core/store/FileMark.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileMark FileMark::of(const QString& path)
{
    FileMark mark;
    const QByteArray native = QFile::encodeName(path);
    struct stat journal;
    if (::stat((native + "-journal").constData(), &journal) == 0)
        return mark;
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return mark;
    struct stat info;
    unsigned char header[100];
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    // Bytes 18 and 19 are 2 in WAL mode; the change counter is at 24, big-endian.
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] == 2 || header[19] == 2)
        return mark;
    mark.known = true;
    mark.device = quint64(info.st_dev);
    mark.inode = quint64(info.st_ino);
    mark.size = qint64(info.st_size);
    mark.modifiedSec = qint64(info.st_mtim.tv_sec);
    mark.modifiedNsec = qint64(info.st_mtim.tv_nsec);
    mark.changedSec = qint64(info.st_ctim.tv_sec);
    mark.changedNsec = qint64(info.st_ctim.tv_nsec);
    mark.counter = (quint32(header[24]) << 24) | (quint32(header[25]) << 16) | (quint32(header[26]) << 8) | header[27];
    return mark;
}

bool operator==(const FileMark& a, const FileMark& b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSec == b.modifiedSec && a.modifiedNsec == b.modifiedNsec && a.changedSec == b.changedSec &&
           a.changedNsec == b.changedNsec && a.counter == b.counter;
}
