// Reading a backup copy, which is outside input, and restoring its rows into a fresh database.
#include "core/store/Backups.h"
#include "core/store/BackupsInternal.h"
#include "core/store/Schema.h"
#include "core/store/SqliteFile.h"
#include "core/store/SqliteHeader.h"
#include "core/store/StoreError.h"
#include "core/store/Migrations.h"
#include "core/util/CleanText.h"
#include "core/util/Folders.h"
#include "core/util/SystemError.h"
#include "core/util/mylib.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backups {

namespace {

using detail::shown;

// How each text column of the program's tables is cleaned when a row is written, as every write of
// the program cleans it; columns not named keep their value as it is (numbers, days, sealed values,
// keys), and the table's own checks refuse a value of the wrong kind.
enum class Kind { Keep, Title, Field, Note };
Kind kindOf(const QString& table, const QString& column)
{
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("mylb.lb"), Kind::Title},         {QStringLiteral("mycount.fin"), Kind::Title},
        {QStringLiteral("mycount.dem"), Kind::Note},      {QStringLiteral("mymb.year1"), Kind::Field},
        {QStringLiteral("mymb.month1"), Kind::Field},     {QStringLiteral("myoutdo.name"), Kind::Title},
        {QStringLiteral("myoutdo.dem"), Kind::Note},      {QStringLiteral("weblb.title"), Kind::Title},
        {QStringLiteral("reginfo.webname"), Kind::Title}, {QStringLiteral("reginfo.weburl"), Kind::Field},
        {QStringLiteral("reginfo.regname"), Kind::Field}, {QStringLiteral("reginfo.lb"), Kind::Title},
        {QStringLiteral("reginfo.dem"), Kind::Note},
    };
    return kinds.value(table + QLatin1Char('.') + column, Kind::Keep);
}

QString cleaned(Kind kind, const QString& text)
{
    switch (kind) {
    case Kind::Title:
        return CleanText::title(text);
    case Kind::Field:
        return CleanText::field(text);
    case Kind::Note:
        return CleanText::note(text);
    case Kind::Keep:
        break;
    }
    return text;
}

// The program's own tables with their columns in order, and the indexes it makes, as it creates
// them now: read from a database made in memory with its own statements.
struct Layout
{
    QList<QPair<QString, QStringList>> tables;
    QHash<QString, QStringList> indexes; // name: its columns
};

QStringList columnsOf(const SqliteFile& db, const QString& pragma, const QString& name, bool* hidden = nullptr)
{
    QStringList columns;
    // name is one of the program's own (a crafted copy's names are never passed here); quoted all the same.
    const QString quoted = QString(name).replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString hiddenColumn = pragma == QLatin1String("table_xinfo") ? QStringLiteral("hidden") : QStringLiteral("0");
    db.each(QStringLiteral("SELECT name, %1 FROM pragma_%2('%3')").arg(hiddenColumn, pragma, quoted),
            [&](sqlite3_stmt* s) {
                columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                if (hidden && sqlite3_column_int(s, 1) != 0)
                    *hidden = true;
            });
    return columns;
}

// The statements that create the program's database as it is now.
QStringList createStatements()
{
    QStringList all;
    for (const TableDef& t : Schema::tables()) {
        all << t.createSql;
        all << t.afterCreate;
    }
    all << Schema::keyCheckCreateSql() << Schema::importsCreateSql() << Schema::importSourcesCreateSql();
    return all;
}

const Layout& ownLayout()
{
    static const Layout layout = [] {
        const SqliteFile db(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        for (const QString& sql : createStatements())
            db.value(sql);
        Layout l;
        QStringList names;
        db.each(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
                [&](sqlite3_stmt* s) {
                    const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                    names << type + QLatin1Char(' ') +
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
                });
        for (const QString& entry : std::as_const(names)) {
            const QString type = entry.section(QLatin1Char(' '), 0, 0);
            const QString name = entry.section(QLatin1Char(' '), 1);
            if (type == QLatin1String("table"))
                l.tables.append({name, columnsOf(db, QStringLiteral("table_xinfo"), name)});
            else
                l.indexes.insert(name, columnsOf(db, QStringLiteral("index_info"), name));
        }
        // The date index of files of version 1, which the upgrade replaces.
        l.indexes.insert(QStringLiteral("mycount_fda"), {QStringLiteral("fda")});
        return l;
    }();
    return layout;
}

// A backup copy, opened read-only and defensively: a regular file (no link, pipe or device), read
// through the descriptor that was checked, its size fitting its pages, not in WAL mode, with no
// trigger or view run and no extension loaded, holding only the program's own tables and indexes.
// What a kind of object in a database's schema is called.
QString kindName(const QString& type)
{
    if (type == QLatin1String("trigger"))
        return QStringLiteral("触发器");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    if (type == QLatin1String("table"))
        return QStringLiteral("表");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    return type;
}

// Why a copy is not one of the program's, as the user is told.
struct Refused
{
    QString why;
};

// A file descriptor, closed when it goes.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

class CopyFile
{
public:
    explicit CopyFile(const QString& path)
        : m_path(path)
        , m_fd(openRegular(path))
        , m_db(QStringLiteral("file:/proc/self/fd/%1?immutable=1").arg(m_fd.fd),
               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, shown(path))
    {
        sqlite3* db = m_db.get();
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        try {
            checkLayout();
        } catch (const Refused& r) {
            throw refused(r.why);
        } catch (const StoreError&) {
            throw refused(QStringLiteral("它已经损坏，或者不是本程序的数据库。"));
        }
    }
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;

    const SqliteFile& db() const { return m_db; }
    int version() const { return m_version; }
    qint64 pages() const { return m_pages; }
    // The program's tables this copy holds, with their columns.
    const QList<QPair<QString, QStringList>>& tables() const { return m_tables; }

    qint64 count(const QString& table) const
    {
        return m_db.value(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toLongLong();
    }
    // The error to raise when this copy cannot be used, saying why.
    StoreError refused(const QString& why) const
    {
        return StoreError(QStringLiteral("备份“%1”不能使用：%2").arg(shown(m_path), why));
    }

private:
    static int openRegular(const QString& path)
    {
        const auto notUsable = [&path](const QString& why) {
            return StoreError(QStringLiteral("备份“%1”不能使用：%2").arg(shown(path), why));
        };
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw notUsable(errno == ELOOP ? QStringLiteral("它是一个链接，不是备份文件。") : SystemError::text(errno));
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            throw notUsable(QStringLiteral("它不是普通文件。"));
        }
        // The file's header: SQLite's mark, the page size, the journal mode and the page count.
        const std::optional<SqliteHeader> header = SqliteHeader::read(fd);
        if (!header) {
            ::close(fd);
            throw notUsable(QStringLiteral("它不是本程序的数据库。"));
        }
        const bool pagesKnown = header->changeCounter == header->versionValidFor && header->pages > 0;
        QString why;
        if (header->wal)
            why = QStringLiteral("它是 WAL 模式的数据库，不是本程序写的备份。");
        else if (!pagesKnown || qint64(info.st_size) != qint64(header->pages) * header->pageSize)
            why = QStringLiteral("文件的大小与它的内容不符（%1 字节）。").arg(qint64(info.st_size));
        if (!why.isEmpty()) {
            ::close(fd);
            throw notUsable(why);
        }
        return fd;
    }

    // Everything in the copy's schema must be the program's own: its tables with their columns in
    // order (no hidden or computed one), its indexes on their columns, SQLite's sequence table.
    void checkLayout()
    {
        const Layout& own = ownLayout();
        QSet<QString> tables;
        QStringList strangers;
        QList<QPair<QString, QString>> indexes;
        m_db.each(QStringLiteral("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master"),
                  [&](sqlite3_stmt* s) {
                      const auto text = [s](int c) {
                          return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
                      };
                      const QString type = text(0);
                      const QString name = text(1);
                      if (type == QLatin1String("table") && name == QLatin1String("sqlite_sequence"))
                          return;
                      if (type == QLatin1String("table") && text(3).startsWith(QLatin1String("CREATE TABLE ")))
                          tables.insert(name);
                      else if (type == QLatin1String("index"))
                          indexes.append({name, text(2)});
                      else
                          strangers << QStringLiteral("%1“%2”").arg(kindName(type), name);
                  });
        const auto refuseStrangers = [&strangers] {
            if (!strangers.isEmpty())
                throw Refused{
                    QStringLiteral("它含有本程序不会建立的内容：%1。").arg(strangers.join(QStringLiteral("、")))};
        };
        // Triggers and views first: they are what a crafted copy brings.
        refuseStrangers();
        for (const auto& [name, columns] : own.tables) {
            if (!tables.remove(name)) {
                // The tables added by later versions may be missing from older copies.
                if (name == QLatin1String("keycheck") || name == QLatin1String("myimport") ||
                    name == QLatin1String("myimportsource"))
                    continue;
                throw Refused{QStringLiteral("它缺少表“%1”，不是本程序的数据库。").arg(name)};
            }
            bool hidden = false;
            const QStringList held = columnsOf(m_db, QStringLiteral("table_xinfo"), name, &hidden);
            if (hidden || held != columns)
                throw Refused{QStringLiteral("表“%1”的列（%2）与本程序的不同。")
                                  .arg(name, held.join(QStringLiteral(", ")))};
            m_tables.append({name, columns});
        }
        for (const QString& name : std::as_const(tables))
            strangers << QStringLiteral("表“%1”").arg(name);
        for (const auto& [name, table] : std::as_const(indexes)) {
            if (name.startsWith(QLatin1String("sqlite_autoindex_")))
                continue;
            if (!own.indexes.contains(name) || columnsOf(m_db, QStringLiteral("index_info"), name) != own.indexes[name])
                strangers << QStringLiteral("索引“%1”").arg(name);
        }
        refuseStrangers();
        m_version = m_db.value(QStringLiteral("PRAGMA user_version")).toInt();
        m_pages = m_db.value(QStringLiteral("PRAGMA page_count")).toLongLong();
    }

    QString m_path;
    Descriptor m_fd;
    SqliteFile m_db;
    int m_version = 0;
    qint64 m_pages = 0;
    QList<QPair<QString, QStringList>> m_tables;
};

// Checks copy as a restore needs it: a version this program reads, whole.
void checkWhole(const CopyFile& copy, const QString& path, const Job& job)
{
    if (copy.version() > Schema::kVersion)
        throw StoreError(Migrations::newerVersionMessage(path, copy.version()));
    if (copy.version() < 0)
        throw copy.refused(QStringLiteral("它的版本号（%1）不对。").arg(copy.version()));
    bool sound = false;
    try {
        sound = detail::whole(copy.db(), Check::Full, job, copy.pages());
    } catch (const StoreError&) {
        sound = false;
    }
    if (!sound)
        throw StoreError(QStringLiteral("备份“%1”已经损坏（没有通过完整性检查），不能用来恢复。数据库本身没有改动。")
                             .arg(shown(path)));
}

// Writes the rows of copy's tables into the fresh database at path, each text cleaned as every
// write cleans it; job sees the rows' progress.
void writeRows(const CopyFile& copy, const QString& path, const Job& job)
{
    const SqliteFile fresh(path, SQLITE_OPEN_READWRITE);
    // A file being made is thrown away whole when anything fails: it needs no journal of its own.
    fresh.value(QStringLiteral("PRAGMA journal_mode = OFF"));
    fresh.value(QStringLiteral("PRAGMA application_id = 1364544588"));
    for (const QString& sql : createStatements())
        fresh.value(sql);
    // The copy's own version: a copy of an older layout is brought up to date the next time the
    // program opens it, as any older file is.
    fresh.value(QStringLiteral("PRAGMA user_version = %1").arg(copy.version()));
    qint64 total = 0;
    for (const auto& [table, columns] : copy.tables())
        total += copy.count(table);
    qint64 done = 0;
    fresh.value(QStringLiteral("BEGIN"));
    for (const auto& [table, columns] : copy.tables()) {
        QList<Kind> kinds;
        for (const QString& column : columns)
            kinds << kindOf(table, column);
        const QString list = columns.join(QStringLiteral(", "));
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < columns.size(); ++i)
            marks += QStringLiteral(", ?");
        sqlite3_stmt* insert = nullptr;
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks).toUtf8();
        if (sqlite3_prepare_v2(fresh.get(), sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
            throw fresh.failure(sqlite3_errcode(fresh.get()));
        try {
            copy.db().each(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(list, table), [&](sqlite3_stmt* row) {
                if ((++done & 1023) == 0) {
                    job.stopIfAsked();
                    job.report(done, total);
                }
                sqlite3_reset(insert);
                for (int c = 0; c < int(columns.size()); ++c) {
                    const int type = sqlite3_column_type(row, c);
                    if (type == SQLITE_TEXT && kinds[c] != Kind::Keep) {
                        const QString text = cleaned(
                            kinds[c], QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, c)),
                                                        sqlite3_column_bytes(row, c)));
                        const QByteArray bytes = text.toUtf8();
                        sqlite3_bind_text(insert, c + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                    } else {
                        sqlite3_bind_value(insert, c + 1, sqlite3_column_value(row, c));
                    }
                }
                const int rc = sqlite3_step(insert);
                if (rc != SQLITE_DONE)
                    throw copy.refused(QStringLiteral("表“%1”中有本程序不会写入的数据（%2）。")
                                           .arg(table, QString::fromUtf8(sqlite3_errmsg(fresh.get()))));
            });
        } catch (...) {
            sqlite3_finalize(insert);
            throw;
        }
        sqlite3_finalize(insert);
    }
    // Where the keys went on counting, as the copy had it.
    copy.db().each(QStringLiteral("SELECT name, seq FROM sqlite_sequence"), [&](sqlite3_stmt* row) {
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(fresh.get(), "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?", -1, &update,
                           nullptr);
        sqlite3_bind_int64(update, 1, sqlite3_column_int64(row, 1));
        sqlite3_bind_value(update, 2, sqlite3_column_value(row, 0));
        sqlite3_step(update);
        sqlite3_finalize(update);
    });
    fresh.value(QStringLiteral("COMMIT"));
}

} // namespace

namespace {
// What the open copy holds.
Contents contentsOf(const CopyFile& copy)
{
    Contents c;
    c.version = copy.version();
    c.incomes = copy.count(QStringLiteral("mycount"));
    c.accounts = copy.count(QStringLiteral("reginfo"));
    return c;
}
} // namespace

Contents read(const QString& path)
{
    return contentsOf(CopyFile(path));
}

Contents check(const QString& path, const Job& job)
{
    const CopyFile copy(path);
    checkWhole(copy, path, job);
    return contentsOf(copy);
}

Copy restore(const QString& database, const QString& chosen, const QString& folder, const QDateTime& now,
             const Job& job)
{
    const QMutexLocker lock(&detail::oneAtATime());
    // A journal or WAL file beside the database belongs to it: put another file under it and SQLite
    // would apply it to that one.
    for (const char* side : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(database + QLatin1String(side)) || QFileInfo(database + QLatin1String(side)).isSymLink())
            throw StoreError(QStringLiteral("数据库旁边还有未完成的写入记录（%1），暂时不能恢复。"
                                            "请重新启动程序，让它处理完这些记录后再试。")
                                 .arg(shown(database + QLatin1String(side))));
    const CopyFile copy(chosen);
    // The check is half of the bar, the rows the other half.
    checkWhole(copy, chosen, Job{job.stop, [&job](qint64 d, qint64 t) { job.report(d, 2 * t); }, {}});
    job.stopIfAsked();
    const Copy current = make(database, folder, now, Job{job.stop, {}, {}}, Check::Quick);
    const QString temp = database + QStringLiteral(".restore");
    const QByteArray nativeTemp = QFile::encodeName(temp);
    ::unlink(nativeTemp.constData());
    const int fd = ::open(nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw StoreError(QStringLiteral("无法在数据库所在的文件夹“%1”中写入：%2")
                             .arg(shown(QFileInfo(database).absolutePath()), SystemError::text(errno)));
    ::close(fd);
    try {
        writeRows(copy, temp,
                  Job{job.stop, [&job](qint64 d, qint64 t) { job.report(t + d, 2 * qMax<qint64>(t, 1)); }, {}});
        Folders::syncToDisk(temp);
        job.stopIfAsked();
        job.finish();
        if (::rename(nativeTemp.constData(), QFile::encodeName(database).constData()) != 0)
            throw StoreError(QStringLiteral("无法用备份替换数据库文件：%1").arg(SystemError::text(errno)));
    } catch (...) {
        ::unlink(nativeTemp.constData());
        throw;
    }
    Folders::syncToDisk(QFileInfo(database).absolutePath());
    return current;
}

} // namespace Backups
