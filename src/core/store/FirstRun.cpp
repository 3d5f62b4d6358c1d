/*
 * Decides whether the first-run set-up is needed, and performs it. Both needed and run first make
 * the syslib folder and narrow the rights of the file and its folder. They then compare the file's
 * tables with Schema::tables by name, letter case ignored. A missing file is built by createWhole
 * in a temporary file that is renamed into place. An existing file gets only its missing tables
 * through Tdm::createtable, each followed by its afterCreate statements. Progress moves through
 * fixed steps and then each table's progressAfter.
 */
#include "core/store/FirstRun.h"

#include "core/store/Schema.h"
#include "core/store/StoreError.h"
#include "core/store/Migrations.h"
#include "core/store/mydm.h"
#include "core/util/Folders.h"
#include "core/util/SystemError.h"
#include "core/util/mylib.h"

#include "QuilletConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FirstRun {

namespace {
// isSymLink catches a dangling link, for which exists() is false because it follows the link. Such
// an entry is taken as present, not as a missing file to build.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
} // namespace

QString promptText()
{
    return QStringLiteral("系统还没有进行初始化，请点击开始按钮进行初始化数据库一下吧!");
}

QString failureText()
{
    return QStringLiteral("数据库创建失败,请联系作者QQ ") + QStringLiteral(QUILLET_DEVELOPER_QQ);
}

bool needed(const QString& folder)
{
    Tmylib::mycreate(folder, QStringLiteral("syslib"));
    const QString path = Tdm::dbPath(folder);
    Migrations::narrowRights(path);
    if (!entryExists(path))
        return true;
    // A file left half-made (a zero-byte file, tables missing) is offered the set-up again.
    Tdm probe;
    // probe is a local Tdm, so asking whether the set-up is needed does not touch any caller's
    // connection.
    const QStringList present = probe.gettable(path);
    for (const TableDef& t : Schema::tables())
        if (!present.contains(t.name, Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

// Builds a whole database in a new file beside path, in one transaction, and renames it into place
// only when it is complete: a run stopped at any moment leaves no file or a whole one.
bool createWhole(Tdm& dm, const QString& path, const Sink& sink)
{
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp); // what a run stopped before its end left behind
    const QByteArray native = QFile::encodeName(temp);
    // O_EXCL fails if something reappeared at temp after the remove. Mode 0600 makes the file the
    // user's alone from its first moment.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        sink.log(SystemError::text(errno) + QStringLiteral(" (") + QDir::toNativeSeparators(temp) + QLatin1Char(')'));
        return false;
    }
    ::close(fd);
    sink.log(QStringLiteral("数据库建立成功"));
    sink.progress(10);
    sink.progress(30);
    try {
        // Every table, index, application id and version goes in one transaction. A StoreError
        // therefore leaves temp without a whole schema, and the catch below removes it.
        dm.openconn(temp);
        dm.transaction([&] {
            dm.exec(QStringLiteral("PRAGMA application_id = 1364544588"));
            for (const TableDef& t : Schema::tables()) {
                dm.exec(t.createSql);
                for (const QString& sql : t.afterCreate)
                    dm.exec(sql);
                sink.log(t.logLine);
                sink.progress(t.progressAfter);
            }
            dm.exec(Schema::keyCheckCreateSql());
            dm.exec(Schema::importsCreateSql());
            dm.exec(Schema::importSourcesCreateSql());
            // user_version is set to the current schema version, so Migrations::prepare later
            // finds nothing older to upgrade.
            dm.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::kVersion));
        });
        // The connection is closed before the rename, so nothing stays open on the temporary name.
        dm.closedb();
    } catch (const StoreError& e) {
        dm.closedb();
        QFile::remove(temp);
        sink.log(e.message());
        return false;
    }
    // rename replaces whatever is at path in one step. On failure the system's reason is logged
    // and temp is removed.
    if (::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        sink.log(SystemError::text(errno) + QStringLiteral(" (") + QDir::toNativeSeparators(path) + QLatin1Char(')'));
        QFile::remove(temp);
        return false;
    }
    // The rename itself reaches the disk with its folder.
    Folders::syncToDisk(QFileInfo(path).absolutePath());
    return true;
}

} // namespace

bool run(Tdm& dm, const QString& folder, const Sink& sink)
{
    Tmylib::mycreate(folder, QStringLiteral("syslib"));
    const QString path = Tdm::dbPath(folder);
    Migrations::narrowRights(path);
    // A missing entry goes wholly to createWhole, which sets its own progress from 10 on.
    sink.progress(1);
    if (!entryExists(path))
        return createWhole(dm, path, sink);
    sink.progress(10);
    const QStringList present = dm.gettable(path);
    sink.progress(30);
    for (const TableDef& t : Schema::tables()) {
        if (!present.contains(t.name, Qt::CaseInsensitive)) {
            // createtable returns 1 on success. The first failure stops the loop, and the tables
            // made before it stay. A later run reads the tables present again and creates only the
            // rest.
            if (dm.createtable(path, t.createSql) != 1) {
                sink.log(dm.lastError());
                return false;
            }
            for (const QString& sql : t.afterCreate)
                if (dm.createtable(path, sql) != 1) {
                    sink.log(dm.lastError());
                    return false;
                }
            sink.log(t.logLine);
        }
        // Progress advances for tables already present too, so the bar reaches each table's step
        // whether or not anything was created.
        sink.progress(t.progressAfter);
    }
    return true;
}

} // namespace FirstRun
