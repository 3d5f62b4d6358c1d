/*
 * Sets up the database file under a folder. needed() reports whether the file is absent. run()
 * creates the file when it is absent, then adds each table from Schema::tables() that the file
 * lacks, reporting through the sink's log and progress callbacks. Both functions create the syslib
 * folder first, so either can be called alone.
 */
#include "store/FirstRun.h"

#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/mydm.h"
#include "util/mylib.h"

#include "QuilletConfig.h"

#include <QFileInfo>

namespace FirstRun {

namespace {
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    // A dangling symbolic link counts as present, because exists() follows the link and is false
    // for it.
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
    return !entryExists(Tdm::dbPath(folder));
}

bool run(Tdm& dm, const QString& folder, const Sink& sink)
{
    Tmylib::mycreate(folder, QStringLiteral("syslib"));
    const QString path = Tdm::dbPath(folder);
    sink.progress(1);
    // An existing file is kept, so a run on a complete file creates nothing and only steps the
    // progress.
    if (!entryExists(path)) {
        try {
            dm.createFile(path);
        } catch (const StoreError&) {
            return false;
        }
        sink.log(QStringLiteral("数据库建立成功"));
    }
    sink.progress(10);
    const QStringList present = dm.gettable(path);
    sink.progress(30);
    for (const TableDef& t : Schema::tables()) {
        if (!present.contains(t.name, Qt::CaseInsensitive)) {
            // Any statement that does not report 1 stops the set-up at once. Tables made before it
            // stay in the file and are skipped on the next run.
            if (dm.createtable(path, t.createSql) != 1)
                return false;
            for (const QString& sql : t.afterCreate)
                if (dm.createtable(path, sql) != 1)
                    return false;
            sink.log(t.logLine);
        }
        sink.progress(t.progressAfter);
    }
    return true;
}

} // namespace FirstRun
