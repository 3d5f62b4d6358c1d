#include "core/store/Migrations.h"

#include "core/store/Schema.h"
#include "core/store/Secrets.h"
#include "core/store/StoreError.h"
#include "core/store/Runner.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <sys/stat.h>
#include <unistd.h>

namespace Migrations {

namespace {

using Store::run;

int userVersion(QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("PRAGMA user_version"));
    // A file whose version was never set reads 0, which counts as older.
    return q.next() ? q.value(0).toInt() : 0;
}

bool hasAllTables(QSqlDatabase& db)
{
    // Names come back lowered by the SQL and are compared with Schema's names as they stand.
    QSqlQuery q = run(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table'"));
    QStringList present;
    while (q.next())
        present << q.value(0).toString();
    for (const TableDef& t : Schema::tables())
        if (!present.contains(t.name))
            return false;
    return true;
}

QString tableSql(QSqlDatabase& db, const QString& name)
{
    QSqlQuery q = run(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
    return q.next() ? q.value(0).toString() : QString();
}

// Rebuilds reginfo with the current definition (the password column wide enough for sealed
// values), keeping every row and its key.
void widenPasswords(QSqlDatabase& db)
{
    const TableDef* reginfo = nullptr;
    for (const TableDef& t : Schema::tables())
        if (t.name == QLatin1String("reginfo"))
            reginfo = &t;
    // When the stored CREATE text equals the current definition, the table is already current and
    // is left alone.
    if (tableSql(db, reginfo->name) == reginfo->createSql)
        return;
    QString create = reginfo->createSql;
    // The new table is made from the same definition under another name. The rows are copied with
    // their ids, the old table is dropped and the new one renamed. The replace only works while
    // createSql begins with exactly "CREATE TABLE reginfo ".
    create.replace(QStringLiteral("CREATE TABLE reginfo "), QStringLiteral("CREATE TABLE reginfo_upgrade "));
    run(db, create);
    run(db, QStringLiteral("INSERT INTO reginfo_upgrade (id, webname, weburl, regname, pass, lb, dem) "
                           "SELECT id, webname, weburl, regname, pass, lb, dem FROM reginfo ORDER BY id"));
    run(db, QStringLiteral("DROP TABLE reginfo"));
    run(db, QStringLiteral("ALTER TABLE reginfo_upgrade RENAME TO reginfo"));
}

// Seals every password still in clear, and records the key's check value.
void sealPasswords(QSqlDatabase& db)
{
    // Rows are gathered first and the query is released before any update, so no read stays open
    // on reginfo while it is written.
    QSqlQuery q = run(db, QStringLiteral("SELECT id, pass FROM reginfo WHERE pass IS NOT NULL AND pass <> ''"));
    QList<QPair<qint64, QString>> clear;
    while (q.next())
        if (!Secrets::isSealed(q.value(1).toString()))
            clear << qMakePair(q.value(0).toLongLong(), q.value(1).toString());
    q = QSqlQuery();
    if (clear.isEmpty())
        return;
    // Secrets::key is asked for only when there is something to seal.
    const QByteArray key = Secrets::key();
    for (const auto& [id, pass] : clear)
        run(db, QStringLiteral("UPDATE reginfo SET pass = ? WHERE id = ?"), {Secrets::seal(pass, key), id});
    QSqlQuery check = run(db, QStringLiteral("SELECT count(*) FROM keycheck"));
    // A check value is inserted only into an empty keycheck, so an existing row is never replaced.
    if (check.next() && check.value(0).toInt() == 0)
        run(db, QStringLiteral("INSERT INTO keycheck (value) VALUES (?)"), {Secrets::checkValue(key)});
}

void upgrade(QSqlDatabase& db)
{
    // What the upgrade replaces (clear passwords, the old table) is overwritten, not left in free pages.
    run(db, QStringLiteral("PRAGMA secure_delete = ON"));
    Store::inTransaction(db, [&] {
        widenPasswords(db);
        run(db, Schema::keyCheckCreateSql());
        run(db, Schema::importsCreateSql());
        run(db, Schema::importSourcesCreateSql());
        sealPasswords(db);
        // sql is a copy, so Schema's text stays unchanged. IF NOT EXISTS lets indexes that an
        // older file already has pass instead of failing the transaction.
        for (const TableDef& t : Schema::tables())
            for (QString sql : t.afterCreate)
                run(db, sql.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
        // The date index of version 1: the date-and-amount index serves whatever it served.
        run(db, QStringLiteral("DROP INDEX IF EXISTS mycount_fda"));
        // The version is set last in the same transaction, so a file is marked current only
        // together with every step before it.
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(Schema::kVersion));
    });
}

void narrowTo(const QString& path, mode_t allowed)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    // Only a path that exists and belongs to the effective user is touched.
    if (::stat(native.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return;
    // Bits outside allowed are cleared, setuid, setgid and sticky included, and bits inside it are
    // kept. For example, 0644 with allowed 0600 becomes 0600, while 0400 is left as it is.
    if ((info.st_mode & 07777 & ~allowed) != 0)
        ::chmod(native.constData(), info.st_mode & allowed);
}

} // namespace

void narrowRights(const QString& path)
{
    narrowTo(path, S_IRUSR | S_IWUSR);
    // The folder becomes 0700, so others can neither list it nor enter it.
    narrowTo(QFileInfo(path).absolutePath(), S_IRWXU);
}

QString newerVersionMessage(const QString& path, int version)
{
    return QStringLiteral("数据库文件“%1”由更新版本的程序写成（版本 %2，本程序只能读到版本 %3），"
                          "本程序不会改动它。请用新版本的程序打开。")
        .arg(QDir::toNativeSeparators(path))
        .arg(version)
        .arg(Schema::kVersion);
}

void prepare(QSqlDatabase& db, const QString& path)
{
    narrowRights(path);
    const int version = userVersion(db);
    // A newer file is refused before anything is written, so it stays unchanged.
    if (version > Schema::kVersion)
        throw StoreError(newerVersionMessage(path, version));
    // Only an older file with every table is upgraded. A file at the current version passes
    // through with nothing run but the version read.
    if (version < Schema::kVersion && hasAllTables(db))
        upgrade(db);
}

} // namespace Migrations
