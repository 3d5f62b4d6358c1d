// Backups of the database file.
#include "core/store/Backups.h"

#include "core/store/Schema.h"
#include "core/store/StoreError.h"
#include "core/store/Upgrade.h"
#include "core/store/mydm.h"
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

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A connection of SQLite's own, closed when it goes.
class Connection
{
public:
    Connection(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            close();
            throw Store::errorOf(rc, why, path);
        }
        sqlite3_busy_timeout(m_db, Store::kBusyWaitMs);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return m_db; }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // The first column of the first row of sql, as text; empty when there is none.
    QString value(const QString& sql, const QString& file) const
    {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr);
        QString text;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK)
            throw Store::errorOf(rc, QString::fromUtf8(sqlite3_errmsg(m_db)), file);
        return text;
    }

private:
    sqlite3* m_db = nullptr;
};

// One backup or restore at a time in the program: each clears the temporary files of stopped ones.
QRecursiveMutex& oneAtATime()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// Whether the file db holds is whole: PRAGMA integrity_check, which reads every page and index
// (a page cache of 64 MiB keeps it to one pass). What it found goes to the log.
bool whole(const Connection& db, const QString& path)
{
    db.value(QStringLiteral("PRAGMA cache_size = -65536"), path);
    const QString verdict = db.value(QStringLiteral("PRAGMA integrity_check"), path);
    if (verdict == QLatin1String("ok"))
        return true;
    qWarning("a backup failed its check: %s", qUtf8Printable(verdict));
    return false;
}

// What the open file db holds; raises StoreError when it is not a database of ours.
Contents contentsOf(const Connection& db, const QString& path)
{
    const QString tables = db.value(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('mycount', 'reginfo')"),
        path);
    if (tables != QLatin1String("2"))
        throw StoreError(QStringLiteral("“%1”不是本程序的数据库。").arg(shown(path)));
    Contents c;
    c.version = db.value(QStringLiteral("PRAGMA user_version"), path).toInt();
    c.incomes = db.value(QStringLiteral("SELECT count(*) FROM mycount"), path).toLongLong();
    c.accounts = db.value(QStringLiteral("SELECT count(*) FROM reginfo"), path).toLongLong();
    return c;
}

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
            throw cannotWrite(folder, Tmylib::systemError(errno));
    } else if (!info.isDir()) {
        throw cannotWrite(folder, Tmylib::systemError(ENOTDIR));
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
        throw cannotWrite(folder, Tmylib::systemError(errno));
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
    return Tmylib::withSlash(QFileInfo(database).absolutePath() + QStringLiteral("/backup"));
}

bool isDefaultFolder(const QString& database, const QString& folder)
{
    return QDir::cleanPath(folder) == QDir::cleanPath(defaultFolder(database));
}

QString folder(const QString& database)
{
    const QString chosen = QSettings(UserSettings::path(), QSettings::IniFormat).value(kSettingKey).toString();
    return chosen.isEmpty() ? defaultFolder(database) : Tmylib::withSlash(chosen);
}

void setFolder(const QString& folder)
{
    QSettings settings(UserSettings::path(), QSettings::IniFormat);
    if (folder.isEmpty())
        settings.remove(kSettingKey);
    else
        settings.setValue(kSettingKey, Tmylib::withSlash(folder));
    settings.sync();
}

QList<Copy> list(const QString& folder)
{
    QList<Copy> copies;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const QDateTime taken = takenOf(file.fileName());
        if (taken.isValid() && !file.isSymLink())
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

QList<Copy> toRemove(const QList<Copy>& copies)
{
    QList<Copy> oldestFirst = copies;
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

void rotate(const QString& folder)
{
    for (const Copy& c : toRemove(list(folder)))
        if (!QFile::remove(c.path))
            qWarning("an old backup could not be removed: %s", qUtf8Printable(c.path));
}

Copy make(const QString& database, const QString& rawFolder, const QDateTime& now,
          const std::function<void(int)>& progress, const std::atomic_bool* stop)
{
    const QMutexLocker lock(&oneAtATime());
    const QString folder = Tmylib::withSlash(rawFolder);
    if (!QFileInfo(database).isFile())
        throw StoreError(QStringLiteral("找不到数据库文件“%1”，无法备份。").arg(shown(database)));
    prepareFolder(database, folder);
    removeLeftovers(folder);
    const QString temp = newTemporary(folder);
    try {
        {
            Connection source(database, SQLITE_OPEN_READONLY);
            Connection copy(temp, SQLITE_OPEN_READWRITE);
            // A copy that fails is thrown away whole: it needs no journal of its own.
            copy.value(QStringLiteral("PRAGMA journal_mode = OFF"), temp);
            sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
            if (!backup)
                throw Store::errorOf(sqlite3_errcode(copy.get()), QString::fromUtf8(sqlite3_errmsg(copy.get())), temp);
            int rc = SQLITE_OK;
            do {
                if (stop && stop->load()) {
                    sqlite3_backup_finish(backup);
                    throw StoreError(QStringLiteral("备份已取消。"));
                }
                // A few MiB at a time: the program's own writes wait for no longer than a step.
                rc = sqlite3_backup_step(backup, 1024);
                const int total = sqlite3_backup_pagecount(backup);
                if (progress && total > 0)
                    progress(int(100LL * (total - sqlite3_backup_remaining(backup)) / total));
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    QThread::msleep(20);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) {
                const StoreError e = Store::errorOf(rc, QString::fromUtf8(sqlite3_errstr(rc)), temp);
                throw cannotWrite(folder, e.message());
            }
            if (!whole(copy, temp))
                throw StoreError(QStringLiteral("备份的副本没有通过完整性检查，已经删除。数据库本身没有改动。"));
        }
        Tmylib::syncToDisk(temp);
        const QString name = freeName(folder, now);
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(folder + name).constData()) != 0)
            throw cannotWrite(folder, Tmylib::systemError(errno));
        Tmylib::syncToDisk(folder);
        // The program's own folder keeps to its user (0700, copies 0600); a folder the user chose
        // keeps the rights the user gave it.
        if (isDefaultFolder(database, folder))
            Upgrade::narrowRights(folder + name);
        return Copy{folder + name, takenOf(name), QFileInfo(folder + name).size()};
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

Contents read(const QString& path)
{
    return contentsOf(Connection(path, SQLITE_OPEN_READONLY), path);
}

Contents check(const QString& path)
{
    const Connection db(path, SQLITE_OPEN_READONLY);
    const Contents c = contentsOf(db, path);
    if (c.version > Schema::kVersion)
        throw StoreError(Upgrade::newerVersionMessage(path, c.version));
    if (!whole(db, path))
        throw StoreError(QStringLiteral("备份“%1”已经损坏（没有通过完整性检查），不能用来恢复。").arg(shown(path)));
    return c;
}

Copy restore(const QString& database, const QString& chosen, const QString& folder, const QDateTime& now)
{
    const QMutexLocker lock(&oneAtATime());
    check(chosen);
    // A journal beside the database belongs to it: put another file under it and SQLite would
    // roll that back with pages of the old one.
    if (QFileInfo::exists(database + QStringLiteral("-journal")))
        throw StoreError(QStringLiteral("数据库正在写入，暂时不能恢复。请稍后再试。"));
    const Copy current = make(database, folder, now);
    const QString temp = database + QStringLiteral(".restore");
    QFile::remove(temp);
    if (!QFile::copy(chosen, temp)) {
        QFile::remove(temp);
        throw StoreError(QStringLiteral("无法把备份复制到数据库所在的文件夹“%1”。请检查磁盘空间和文件夹的权限。")
                             .arg(shown(QFileInfo(database).absolutePath())));
    }
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Tmylib::syncToDisk(temp);
    try {
        check(temp);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(database).constData()) != 0) {
        const QString why = Tmylib::systemError(errno);
        QFile::remove(temp);
        throw StoreError(QStringLiteral("无法用备份替换数据库文件：%1").arg(why));
    }
    Tmylib::syncToDisk(QFileInfo(database).absolutePath());
    return current;
}

} // namespace Backups
