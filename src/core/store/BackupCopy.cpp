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
#include <QStringDecoder>

#include <cerrno>
#include <memory>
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
    QHash<QString, QList<bool>> textColumns; // table: whether each column holds text
    // Each table and index by name: the definitions the program has ever made it with, normalised.
    QHash<QString, QStringList> definitions;
};

// A definition as compared: letter case, white space and the quoting of names do not count, the
// words "IF NOT EXISTS" neither; texts in single quotes stay as they are.
QString normalised(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    bool literal = false;
    bool space = false;
    for (const QChar c : sql) {
        if (literal) {
            out += c;
            literal = c != QLatin1Char('\'');
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            continue;
        if (c.isSpace()) {
            space = true;
            continue;
        }
        // White space counts only where it parts two words.
        if (space && !out.isEmpty() && word(out.back()) && word(c))
            out += QLatin1Char(' ');
        space = false;
        out += c.toLower();
        literal = c == QLatin1Char('\'');
    }
    return out.replace(QStringLiteral(" if not exists "), QStringLiteral(" "));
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
        db.each(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
                [&](sqlite3_stmt* s) {
                    const auto text = [s](int c) {
                        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
                    };
                    names << text(0) + QLatin1Char(' ') + text(1);
                    l.definitions[text(1)] << normalised(text(2));
                });
        for (const QString& entry : std::as_const(names)) {
            const QString type = entry.section(QLatin1Char(' '), 0, 0);
            const QString name = entry.section(QLatin1Char(' '), 1);
            if (type != QLatin1String("table"))
                continue;
            // Each column in order, and whether it holds text (the names are the program's own).
            QStringList columns;
            QList<bool> text;
            db.each(QStringLiteral("SELECT name, upper(type) FROM pragma_table_xinfo('%1')").arg(name),
                    [&](sqlite3_stmt* s) {
                        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                        text << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))).startsWith("TEXT");
                    });
            l.tables.append({name, columns});
            l.textColumns.insert(name, text);
        }
        // What files of older versions hold: the passwords' narrower column, and the date index of
        // version 1, which the upgrade replaces.
        for (const TableDef& t : Schema::tables())
            if (t.name == QLatin1String("reginfo"))
                l.definitions[t.name] << normalised(QString(t.createSql).replace(
                    QStringLiteral("length(pass) <= %1").arg(Schema::kSealedPassWidth), QStringLiteral("length(pass) <= 50")));
        l.definitions[QStringLiteral("mycount_fda")] << normalised(QStringLiteral("CREATE INDEX mycount_fda ON mycount (fda)"));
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

// The bound of a key: 2^53, the whole numbers a double holds exactly.
constexpr qint64 kKeyBound = qint64(1) << 53;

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
        return m_db.value(QStringLiteral("SELECT count(*) FROM \"%1\" NOT INDEXED").arg(table)).toLongLong();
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

    // Everything in the copy's schema must be the program's own, to the letter that matters: each
    // table and index defined as the program defines it (so that no expression of the copy's, in a
    // column's default or check, an index's condition or a collation, is ever evaluated), and
    // SQLite's sequence table. Key values must lie where the program's own ever lie.
    void checkLayout()
    {
        const Layout& own = ownLayout();
        QSet<QString> tables;
        QStringList strangers;
        QString differs;
        m_db.each(QStringLiteral("SELECT type, name, coalesce(sql, '') FROM sqlite_master"), [&](sqlite3_stmt* s) {
            const auto text = [s](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            };
            const QString type = text(0);
            const QString name = text(1);
            if (type == QLatin1String("table") && name == QLatin1String("sqlite_sequence"))
                return;
            if ((type != QLatin1String("table") && type != QLatin1String("index")) || !own.definitions.contains(name)) {
                strangers << QStringLiteral("%1“%2”").arg(kindName(type), name);
                return;
            }
            if (!own.definitions[name].contains(normalised(text(2)))) {
                if (differs.isEmpty())
                    differs = QStringLiteral("%1“%2”与本程序的定义不同。").arg(kindName(type), name);
                return;
            }
            if (type == QLatin1String("table"))
                tables.insert(name);
        });
        // What the program never makes (triggers, views, other tables and indexes) first: it is
        // what a crafted copy brings.
        if (!strangers.isEmpty())
            throw Refused{QStringLiteral("它含有本程序不会建立的内容：%1。").arg(strangers.join(QStringLiteral("、")))};
        if (!differs.isEmpty())
            throw Refused{differs};
        for (const auto& [name, columns] : own.tables) {
            if (!tables.contains(name)) {
                // The tables added by later versions may be missing from older copies.
                if (name == QLatin1String("keycheck") || name == QLatin1String("myimport") ||
                    name == QLatin1String("myimportsource"))
                    continue;
                throw Refused{QStringLiteral("它缺少表“%1”，不是本程序的数据库。").arg(name)};
            }
            m_tables.append({name, columns});
        }
        m_version = m_db.value(QStringLiteral("PRAGMA user_version")).toInt();
        m_pages = m_db.value(QStringLiteral("PRAGMA page_count")).toLongLong();
        // Keys and the counts behind them as the program's own ever are: whole numbers a double
        // holds exactly, far from the largest key SQLite can give.
        const auto outOfRange = [](const QVariant& v) {
            return !v.isNull() && (v.toLongLong() >= kKeyBound || v.toLongLong() <= -kKeyBound);
        };
        for (const auto& [name, columns] : std::as_const(m_tables)) {
            const QString sql = QStringLiteral("SELECT %1 FROM \"%2\" NOT INDEXED");
            if (outOfRange(m_db.value(sql.arg(QStringLiteral("max(rowid)"), name))) ||
                outOfRange(m_db.value(sql.arg(QStringLiteral("min(rowid)"), name))))
                throw Refused{QStringLiteral("表“%1”中记录的编号超出了本程序使用的范围。").arg(name)};
        }
        bool sequence = false;
        m_db.each(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'"),
                  [&](sqlite3_stmt*) { sequence = true; });
        if (sequence)
            m_db.each(QStringLiteral("SELECT seq FROM sqlite_sequence"), [&](sqlite3_stmt* s) {
                if (sqlite3_column_type(s, 0) != SQLITE_INTEGER || outOfRange(sqlite3_column_int64(s, 0)))
                    throw Refused{QStringLiteral("它记下的编号计数超出了本程序使用的范围。")};
            });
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
    const auto prepare = [&fresh](const QByteArray& sql) {
        sqlite3_stmt* made = nullptr;
        if (sqlite3_prepare_v2(fresh.get(), sql.constData(), -1, &made, nullptr) != SQLITE_OK)
            throw fresh.failure(sqlite3_errcode(fresh.get()));
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(made, sqlite3_finalize);
    };
    const Layout& own = ownLayout();
    for (const auto& [table, columns] : copy.tables()) {
        QList<Kind> kinds;
        for (const QString& column : columns)
            kinds << kindOf(table, column);
        const QList<bool> text = own.textColumns.value(table);
        const QString list = columns.join(QStringLiteral(", "));
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < columns.size(); ++i)
            marks += QStringLiteral(", ?");
        const auto insert = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks).toUtf8());
        // The rows as the table holds them, by the table alone: no index of the copy's is consulted.
        copy.db().each(QStringLiteral("SELECT %1 FROM \"%2\" NOT INDEXED ORDER BY rowid").arg(list, table),
                       [&](sqlite3_stmt* row) {
            if ((++done & 1023) == 0) {
                job.stopIfAsked();
                job.report(done, total);
            }
            sqlite3_reset(insert.get());
            for (int c = 0; c < int(columns.size()); ++c) {
                const int type = sqlite3_column_type(row, c);
                // Text where the program keeps text: a value stored as bytes is read as UTF-8, or
                // the copy refused; then cleaned as every write cleans that column.
                if ((type == SQLITE_TEXT || type == SQLITE_BLOB) && text.value(c)) {
                    const auto* bytes = static_cast<const char*>(type == SQLITE_TEXT
                                                                      ? static_cast<const void*>(sqlite3_column_text(row, c))
                                                                      : sqlite3_column_blob(row, c));
                    const int size = sqlite3_column_bytes(row, c);
                    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    const QString decoded = utf8.decode(QByteArrayView(bytes, size));
                    if (utf8.hasError())
                        throw copy.refused(QStringLiteral("表“%1”的“%2”列中有不是文字的内容。").arg(table, columns[c]));
                    const QByteArray clean = cleaned(kinds[c], decoded).toUtf8();
                    sqlite3_bind_text(insert.get(), c + 1, clean.constData(), int(clean.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_value(insert.get(), c + 1, sqlite3_column_value(row, c));
                }
            }
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                throw copy.refused(QStringLiteral("表“%1”中有本程序不会写入的数据（%2）。")
                                       .arg(table, QString::fromUtf8(sqlite3_errmsg(fresh.get()))));
        });
    }
    // Where the keys went on counting, as the copy had it (each count checked when it was opened).
    const auto update = prepare("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?");
    bool sequence = false;
    copy.db().each(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'"),
                   [&](sqlite3_stmt*) { sequence = true; });
    if (sequence)
        copy.db().each(QStringLiteral("SELECT name, seq FROM sqlite_sequence"), [&](sqlite3_stmt* row) {
            sqlite3_reset(update.get());
            if (sqlite3_bind_int64(update.get(), 1, sqlite3_column_int64(row, 1)) != SQLITE_OK ||
                sqlite3_bind_value(update.get(), 2, sqlite3_column_value(row, 0)) != SQLITE_OK ||
                sqlite3_step(update.get()) != SQLITE_DONE)
                throw fresh.failure(sqlite3_errcode(fresh.get()));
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

void removeInterruptedRestore(const QString& database)
{
    const QByteArray temp = QFile::encodeName(database + QStringLiteral(".restore"));
    struct stat info;
    // Only a name: a link is removed itself, never what it leads to.
    if (::lstat(temp.constData(), &info) == 0 && !S_ISDIR(info.st_mode) && ::unlink(temp.constData()) == 0)
        qInfo("a restore that was cut off left %s: removed", temp.constData());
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
