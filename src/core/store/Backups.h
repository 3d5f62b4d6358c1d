#pragma once
// Backups of the database file: dated copies in a backup folder, made with SQLite's online backup
// while the program goes on, checked before they take their name, thinned out as they age (the
// last 7 daily, 4 weekly and 12 monthly copies), and put back in place of the database on request.
// Each routine blocks; the window runs them on a worker thread. Failures raise StoreError with
// what happened and what to do, in Chinese.
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace Backups {

// A backup in the folder.
struct Copy
{
    QString path;
    QDateTime taken;
    qint64 size = 0;
};

// What a backup holds, read from it.
struct Contents
{
    int version = 0;
    qint64 incomes = 0;
    qint64 accounts = 0;
};

// The name of a backup taken at moment ("funlib-20261213-0815.mdb").
QString nameFor(const QDateTime& moment);
// The moment a file name of ours carries; invalid for any other name.
QDateTime takenOf(const QString& fileName);
// Whether a file name is one of our temporary files (or its journal), which only a backup under way or one that
// was stopped leaves.
bool isTemporary(const QString& fileName);

// The backup folder of database when the user chose none: "backup/" beside it.
QString defaultFolder(const QString& database);
// The backup folder of database: the user's choice (in the user's settings) or the default;
// ends in "/".
QString folder(const QString& database);
// Whether folder is the default backup folder of database.
bool isDefaultFolder(const QString& database, const QString& folder);
// Keeps folder as the user's choice; an empty one brings the default back.
void setFolder(const QString& folder);

// The backups in folder, newest first; files that are not ours are not listed.
QList<Copy> list(const QString& folder);
// Whether a backup is due at now: none of copies was taken that day.
bool due(const QList<Copy>& copies, const QDateTime& now);
// The copies the rotation removes: all but the newest 7 daily, 4 weekly and 12 monthly ones, a
// copy counting as monthly when it is the first of its month, else weekly when it is the first of
// its week (Monday to Sunday). The newest copy is always kept.
QList<Copy> toRemove(const QList<Copy>& copies);
// Removes what the rotation removes from folder; what cannot be removed is left and logged.
void rotate(const QString& folder);

// Takes a backup of database into folder, named for now: copied into a temporary file (0600) in
// the folder, checked (PRAGMA integrity_check), synced and renamed. Temporary files that a stopped
// backup left are removed first. progress(percent) is called as the copy goes on; a set stop ends
// it early (StoreError). The default folder is made (0700) when missing; a chosen one must exist.
Copy make(const QString& database, const QString& folder, const QDateTime& now,
          const std::function<void(int)>& progress = {}, const std::atomic_bool* stop = nullptr);
// Reads what the backup at path holds; raises StoreError when it is not a sound database of ours.
Contents read(const QString& path);
// Checks the backup at path as restore does: a database of ours, whole (integrity_check), of a
// schema this program reads (a newer one is refused as the store refuses it).
Contents check(const QString& path);
// Puts the backup chosen in place of database: checks it, backs up the current file into folder
// first, copies the chosen one beside database, syncs it and renames it over database. The
// program must be started again afterwards. Returns the backup made of the current file.
Copy restore(const QString& database, const QString& chosen, const QString& folder, const QDateTime& now);

} // namespace Backups
