#pragma once
// What tells one state of the database file from another without reading its contents: the file
// itself (device and inode), its size, its times of change and SQLite's change counter in its header,
// which every write transaction raises in the rollback-journal mode the program keeps its file in.
// Taken before something is read from the file, it says later whether that reading still holds:
// the same mark, the same contents.
#include <QString>
#include <QtGlobal>

struct FileMark
{
    // The file's mark now. No mark (known false) where the file cannot be read as a regular file,
    // is not an SQLite database, is in WAL mode (whose writes leave the counter alone) or has a
    // journal beside it (a write under way or cut off): then nothing read from it is kept.
    static FileMark of(const QString& path);

    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    // The contents' time of change and the inode's (which no program can set back).
    qint64 modifiedSec = 0;
    qint64 modifiedNsec = 0;
    qint64 changedSec = 0;
    qint64 changedNsec = 0;
    quint32 counter = 0;
};

// Two marks are the same state of the file only where both are known.
bool operator==(const FileMark& a, const FileMark& b);
