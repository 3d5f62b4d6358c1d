#pragma once
// What the two halves of the backups (taking copies; reading and restoring them) share.
#include "core/store/Backups.h"

#include <QDir>
#include <QRecursiveMutex>

class SqliteFile;

namespace Backups::detail {

// One backup or restore at a time in the program: each clears the temporary files of stopped ones.
QRecursiveMutex& oneAtATime();
// Whether the database db holds (of pages pages) passes check; its progress goes to job as the
// second half of the work, and a stop asked for interrupts it (Job::Stopped). What it found goes to
// the log.
bool whole(const SqliteFile& db, Check check, const Job& job, qint64 pages);
inline QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace Backups::detail
