#pragma once
// Backups of the database file: dated copies in a backup folder, made with SQLite's online backup
// while the program goes on, checked before they take their name, thinned out as they age (the
// last 7 daily, 4 weekly and 12 monthly copies), and put back in place of the database on request.
// Each routine blocks; the window runs them on a worker thread. Failures raise StoreError with
// what happened and what to do, in Chinese.
//
// A copy in the backup folder is outside input: a sync program may have put it there, or anyone who
// can write in the folder. It is read defensively, and a restore takes nothing from it but the rows
// of the program's own tables, written into a database the program makes afresh.
#include "core/util/Job.h"

#include <QDateTime>
#include <QList>
#include <QString>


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
// its week (Monday to Sunday). The newest copy is always kept. Copies dated after today (a clock
// that once ran ahead, copies from another machine) are left out of the rule and kept.
QList<Copy> toRemove(const QList<Copy>& copies, const QDate& today);
// Removes what the rotation removes from folder, never keep; what cannot be removed is left and logged.
void rotate(const QString& folder, const QDate& today, const QString& keep = QString());

// How a new copy is checked before it takes its name. A full check (PRAGMA integrity_check) reads
// every page and compares every index with its table; a quick one (PRAGMA quick_check) reads every
// page and row but leaves out the index comparison, which only a damaged database file, not a copy
// of a sound one, can fail.
enum class Check { Quick, Full };
// The check a daily copy taken at now gets: full for the first copy of a week, else quick, so that
// the newest copy has been fully checked at least weekly.
Check dailyCheck(const QList<Copy>& copies, const QDateTime& now);

// Removes what a restore cut off part-way left beside database (its temporary file, which never
// holds the database). Run at the start, while this copy alone holds the program's slot.
void removeInterruptedRestore(const QString& database);

// Takes a backup of database into folder, named for now: copied into a temporary file (0600) in
// the folder, checked, synced and renamed. Temporary files that a stopped backup left are removed
// first. The copy ends whatever the program writes meanwhile. job sees the progress; a stop asked
// for ends it (Job::Stopped) with the temporary file removed. The default folder is made (0700)
// when missing; a chosen one must exist.
Copy make(const QString& database, const QString& folder, const QDateTime& now, const Job& job = {},
          Check check = Check::Full);
// Reads what the backup at path holds; raises StoreError when it is not a database of ours.
Contents read(const QString& path);
// Checks the backup at path as restore does: a regular file whose size fits its pages, not in WAL
// mode, holding only the program's own tables with their columns (no trigger, view or other object),
// of a schema this program reads (a newer one is refused as the store refuses it), whole
// (integrity_check).
Contents check(const QString& path, const Job& job = {});
// Puts the backup chosen in place of database: checks it, backs up the current file into folder
// first, writes a fresh database beside database holding the chosen copy's rows (texts cleaned as
// every write cleans them), syncs it and renames it over database. Refused while a journal or WAL
// file lies beside database. job sees the progress and may stop it until the rename (Job::Stopped,
// nothing changed). The program must be started again afterwards. Returns the backup made of the
// current file.
Copy restore(const QString& database, const QString& chosen, const QString& folder, const QDateTime& now,
             const Job& job = {});

} // namespace Backups
