// Backups of the database file.
#include "core/store/Backups.h"

#include "core/store/BackupsInternal.h"
#include "core/store/Schema.h"
#include "core/store/StoreError.h"
#include "core/store/Migrations.h"
#include "core/store/SqliteFile.h"
#include "core/store/mydm.h"
#include "core/util/Folders.h"
#include "core/util/SystemError.h"
#include "core/util/UserSettings.h"
#include "core/util/mylib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backups {

namespace {

const QString kSettingKey = QStringLiteral("backup/folder");
const QString kTempPrefix = QStringLiteral(".funlib-backup-");
const QString kTempSuffix = QStringLiteral(".tmp");

const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^funlib-(\\d{8})-(\\d{4})(\\d{2})?(?:-(\\d{1,3}))?\\.mdb$"));
    return pattern;
}

using detail::oneAtATime;
using detail::shown;
using detail::whole;

// How many of SQLite's steps a check of one page of the copy takes, about: the progress of a check
// is counted against the copy's pages times this.
constexpr qint64 kQuickStepsPerPage = 700;
constexpr qint64 kFullStepsPerPage = 1400;
constexpr int kStepsPerCall = 10000;

StoreError cannotWrite(const QString& folder, const QString& why)
{
    return StoreError(QStringLiteral("无法在备份文件夹“%1”中建立备份：%2").arg(shown(folder), why));
}

// The folder, ready to take a backup: made (0700) when it is the default one and missing.
void prepareFolder(const QString& database, const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink()) {
        if (!isDefaultFolder(database, folder))
            throw cannotWrite(folder, QStringLiteral("这个文件夹不存在（也许它所在的磁盘没有接上）。"
                                                     "请接上磁盘，或在“备份与恢复”中另选一个文件夹。"));
        if (!QDir().mkpath(folder))
            throw cannotWrite(folder, SystemError::text(errno));
    } else if (!info.isDir()) {
        throw cannotWrite(folder, SystemError::text(ENOTDIR));
    }
}

// Removes the temporary files that backups stopped midway left in folder.
void removeLeftovers(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (isTemporary(name))
            QFile::remove(folder + name);
}

// A new temporary file in folder, only for this user; its path.
QString newTemporary(const QString& folder)
{
    QByteArray pattern = QFile::encodeName(folder + kTempPrefix + QStringLiteral("XXXXXX") + kTempSuffix);
    const int fd = ::mkstemps(pattern.data(), int(kTempSuffix.size()));
    if (fd < 0)
        throw cannotWrite(folder, SystemError::text(errno));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return QFile::decodeName(pattern);
}

// A name in folder for a backup taken at now that no file holds yet.
QString freeName(const QString& folder, const QDateTime& now)
{
    QString name = nameFor(now);
    if (!QFileInfo::exists(folder + name))
        return name;
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    name = QStringLiteral("funlib-%1.mdb").arg(stamp);
    for (int n = 2; QFileInfo::exists(folder + name) && n < 1000; ++n)
        name = QStringLiteral("funlib-%1-%2.mdb").arg(stamp).arg(n);
    return name;
}

} // namespace

QString nameFor(const QDateTime& moment)
{
    return QStringLiteral("funlib-%1.mdb").arg(moment.toString(QStringLiteral("yyyyMMdd-HHmm")));
}

QDateTime takenOf(const QString& fileName)
{
    const QRegularExpressionMatch m = namePattern().match(fileName);
    if (!m.hasMatch())
        return QDateTime();
    const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
    QTime time = QTime::fromString(m.captured(2), QStringLiteral("HHmm"));
    if (!m.captured(3).isEmpty() && time.isValid())
        time = time.addSecs(m.captured(3).toInt());
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time);
}

bool isTemporary(const QString& fileName)
{
    return fileName.startsWith(kTempPrefix) &&
           (fileName.endsWith(kTempSuffix) || fileName.endsWith(kTempSuffix + QStringLiteral("-journal")));
}

QString defaultFolder(const QString& database)
{
    return Folders::withSlash(QFileInfo(database).absolutePath() + QStringLiteral("/backup"));
}

bool isDefaultFolder(const QString& database, const QString& folder)
{
    return QDir::cleanPath(folder) == QDir::cleanPath(defaultFolder(database));
}

QString folder(const QString& database)
{
    const QString chosen = QSettings(UserSettings::path(), QSettings::IniFormat).value(kSettingKey).toString();
    return chosen.isEmpty() ? defaultFolder(database) : Folders::withSlash(chosen);
}

void setFolder(const QString& folder)
{
    QSettings settings(UserSettings::path(), QSettings::IniFormat);
    if (folder.isEmpty())
        settings.remove(kSettingKey);
    else
        settings.setValue(kSettingKey, Folders::withSlash(folder));
    settings.sync();
}

QList<Copy> list(const QString& folder)
{
    QList<Copy> copies;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const QDateTime taken = takenOf(file.fileName());
        // Only plain files: a link, a pipe or a device named like a copy is not one.
        if (taken.isValid() && !file.isSymLink() && file.isFile())
            copies.append({file.absoluteFilePath(), taken, file.size()});
    }
    std::sort(copies.begin(), copies.end(),
              [](const Copy& a, const Copy& b) { return a.taken != b.taken ? a.taken > b.taken : a.path > b.path; });
    return copies;
}

bool due(const QList<Copy>& copies, const QDateTime& now)
{
    return std::none_of(copies.cbegin(), copies.cend(), [&now](const Copy& c) { return c.taken.date() == now.date(); });
}

QList<Copy> toRemove(const QList<Copy>& copies, const QDate& today)
{
    QList<Copy> oldestFirst;
    for (const Copy& c : copies)
        if (c.taken.date() <= today)
            oldestFirst << c;
    std::sort(oldestFirst.begin(), oldestFirst.end(),
              [](const Copy& a, const Copy& b) { return a.taken != b.taken ? a.taken < b.taken : a.path < b.path; });
    enum Kind { Daily, Weekly, Monthly };
    QList<Kind> kinds;
    QSet<int> months;
    QSet<int> weeks;
    for (const Copy& c : std::as_const(oldestFirst)) {
        const QDate day = c.taken.date();
        int weekYear = 0;
        const int week = day.weekNumber(&weekYear);
        const int monthKey = day.year() * 100 + day.month();
        const int weekKey = weekYear * 100 + week;
        Kind kind = Daily;
        if (!months.contains(monthKey))
            kind = Monthly;
        else if (!weeks.contains(weekKey))
            kind = Weekly;
        months.insert(monthKey);
        weeks.insert(weekKey);
        kinds << kind;
    }
    // Newest first, each kind up to its count.
    const int keep[] = {7, 4, 12};
    int kept[] = {0, 0, 0};
    QList<Copy> removed;
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i) {
        const bool newest = i == oldestFirst.size() - 1;
        if (newest || kept[kinds[i]] < keep[kinds[i]])
            ++kept[kinds[i]];
        else
            removed << oldestFirst[i];
    }
    return removed;
}

void rotate(const QString& folder, const QDate& today, const QString& keep)
{
    for (const Copy& c : toRemove(list(folder), today))
        if (QFileInfo(c.path) != QFileInfo(keep) && !QFile::remove(c.path))
            qWarning("an old backup could not be removed: %s", qUtf8Printable(c.path));
}

Check dailyCheck(const QList<Copy>& copies, const QDateTime& now)
{
    int year = 0;
    const int week = now.date().weekNumber(&year);
    for (const Copy& c : copies) {
        int y = 0;
        const int w = c.taken.date().weekNumber(&y);
        if (c.taken.date() <= now.date() && y == year && w == week)
            return Check::Quick;
    }
    return Check::Full;
}

namespace {

// Copies source into copy with SQLite's online backup, a few MiB a step so that the program's own
// writes wait no longer than a step. Another connection's write makes SQLite start the copy again;
// after one such new start the rest is copied in one step, in one read transaction, so that the
// copy ends whatever is written meanwhile. A lock held elsewhere is waited for while job lets it.
void copyPages(const SqliteFile& source, const SqliteFile& copy, const Job& job)
{
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup)
        throw copy.failure(sqlite3_errcode(copy.get()));
    int rc = SQLITE_OK;
    int stepPages = 1024;
    int lastRemaining = -1;
    do {
        if (job.stopAsked()) {
            sqlite3_backup_finish(backup);
            throw Job::Stopped();
        }
        rc = sqlite3_backup_step(backup, stepPages);
        const int total = sqlite3_backup_pagecount(backup);
        const int remaining = sqlite3_backup_remaining(backup);
        if (lastRemaining >= 0 && remaining > lastRemaining)
            stepPages = -1; // started again: the rest in one go
        lastRemaining = remaining;
        if (total > 0)
            job.report(qint64(total - remaining), 2LL * total);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw copy.failure(rc);
}

} // namespace

} // namespace Backups

namespace Backups::detail {

QRecursiveMutex& oneAtATime()
{
    static QRecursiveMutex mutex;
    return mutex;
}

bool whole(const SqliteFile& db, Check check, const Job& job, qint64 pages)
{
    struct Watch
    {
        const Job& job;
        qint64 pages;
        qint64 perPage;
        qint64 calls = 0;
    } watch{job, qMax<qint64>(pages, 1), check == Check::Full ? kFullStepsPerPage : kQuickStepsPerPage};
    // The check's progress fills the second half of the bar; a stop asked for interrupts it.
    sqlite3_progress_handler(
        db.get(), kStepsPerCall,
        [](void* data) -> int {
            auto* w = static_cast<Watch*>(data);
            ++w->calls;
            const qint64 expected = qMax<qint64>(1, w->pages * w->perPage / kStepsPerCall);
            w->job.report(w->pages + qMin(w->pages * 99 / 100, w->pages * w->calls / expected), 2 * w->pages);
            return w->job.stopAsked() ? 1 : 0;
        },
        &watch);
    QString verdict;
    try {
        db.value(QStringLiteral("PRAGMA cache_size = -65536"));
        verdict = db.value(check == Check::Full ? QStringLiteral("PRAGMA integrity_check")
                                                : QStringLiteral("PRAGMA quick_check"));
    } catch (...) {
        sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
        job.stopIfAsked();
        throw;
    }
    sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
    if (verdict == QLatin1String("ok"))
        return true;
    qWarning("a database failed its check: %s", qUtf8Printable(verdict));
    return false;
}

} // namespace Backups::detail

namespace Backups {

Copy make(const QString& database, const QString& rawFolder, const QDateTime& now, const Job& job, Check check)
{
    const QMutexLocker lock(&oneAtATime());
    const Store::OwnWork busy(QStringLiteral("备份数据库"));
    const QString folder = Folders::withSlash(rawFolder);
    if (!QFileInfo(database).isFile())
        throw StoreError(QStringLiteral("找不到数据库文件“%1”，无法备份。").arg(shown(database)));
    prepareFolder(database, folder);
    removeLeftovers(folder);
    const QString temp = newTemporary(folder);
    try {
        {
            const SqliteFile source(database, SQLITE_OPEN_READONLY);
            const SqliteFile copy(temp, SQLITE_OPEN_READWRITE);
            // A copy that fails is thrown away whole: it needs no journal of its own.
            copy.value(QStringLiteral("PRAGMA journal_mode = OFF"));
            try {
                copyPages(source, copy, job);
            } catch (const StoreError& e) {
                throw cannotWrite(folder, e.message());
            }
            const qint64 pages = copy.value(QStringLiteral("PRAGMA page_count")).toLongLong();
            if (!whole(copy, check, job, pages))
                throw StoreError(QStringLiteral("备份的副本没有通过完整性检查，已经删除。数据库本身没有改动。"));
        }
        Folders::syncToDisk(temp);
        const QString name = freeName(folder, now);
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(folder + name).constData()) != 0)
            throw cannotWrite(folder, SystemError::text(errno));
        Folders::syncToDisk(folder);
        // The program's own folder keeps to its user (0700, copies 0600); a folder the user chose
        // keeps the rights the user gave it.
        if (isDefaultFolder(database, folder))
            Migrations::narrowRights(folder + name);
        return Copy{folder + name, takenOf(name), QFileInfo(folder + name).size()};
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

} // namespace Backups
