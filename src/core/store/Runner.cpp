/*
 * Runs statements for the store in two ways. One goes through Qt's QSqlQuery (run and
 * inTransaction). The other goes straight to SQLite's connection under the Qt one (eachRow and
 * runEach), which read rows through RawRow without building QVariants. Both paths clean bound
 * texts with boundText and turn failures into StoreError through errorOf. errorOf logs SQLite's
 * words and words the user's message by primary result code. OwnWork records per thread which of
 * the program's own jobs is running, so a busy database can be put down to that job rather than to
 * another program.
 */
#include "core/store/Runner.h"

#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <memory>
#include <sqlite3.h>
#include <sys/statvfs.h>

qint64 RawRow::integer(int col) const
{
    // RawRow reads the statement's current row, so it is only meaningful inside eachRow's row
    // callback.
    return sqlite3_column_int64(m_statement, col);
}

QString RawRow::text(int col) const
{
    // text16 is called before bytes16, the order SQLite requires for the length to match the
    // converted text. bytes16 counts bytes, so half of it is the UTF-16 length. A NULL column
    // gives a null QString.
    const auto* data = static_cast<const char16_t*>(sqlite3_column_text16(m_statement, col));
    return data ? QString(reinterpret_cast<const QChar*>(data), sqlite3_column_bytes16(m_statement, col) / 2)
                : QString();
}

QByteArrayView RawRow::bytes(int col) const
{
    // The view points into SQLite's buffer, so it is valid only until the next step or another
    // conversion of that column.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, col));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_statement, col)) : QByteArrayView();
}

namespace {
// SQLite's own connection under a Qt one.
sqlite3* rawConnection(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    // For Qt's SQLite driver the handle holds a sqlite3*. An invalid handle, or a null pointer
    // when no connection is open, raises StoreError.
    sqlite3* connection = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
    if (!connection)
        throw StoreError(QStringLiteral("数据库连接未打开"));
    return connection;
}

StoreError failureOf(sqlite3* connection)
{
    // The code and message are read at once, before another call on the connection can replace
    // them.
    return Store::errorOf(sqlite3_errcode(connection),
                          QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(connection))));
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* connection, const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    // The length is given in bytes, so it is the size times two.
    if (sqlite3_prepare16_v2(connection, sql.utf16(), int(sql.size() * 2), &statement, nullptr) != SQLITE_OK)
        throw failureOf(connection);
    // sqlite3_finalize runs when the unique_ptr goes, so a throw while binding or stepping still
    // releases the statement.
    return Statement(statement, &sqlite3_finalize);
}

// Binds values in order, texts cleaned as every statement binds them.
void bindAll(sqlite3* connection, sqlite3_stmt* statement, const QVariantList& binds)
{
    // SQLite's parameters start at 1, hence i + 1.
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        int bound = SQLITE_OK;
        if (v.typeId() == QMetaType::QString) {
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because text is a local
            // that ends with this branch.
            const QString text = Store::boundText(v.toString());
            bound = sqlite3_bind_text16(statement, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        } else {
            // Every value that is not a QString is bound as a 64-bit integer.
            bound = sqlite3_bind_int64(statement, i + 1, v.toLongLong());
        }
        if (bound != SQLITE_OK)
            throw failureOf(connection);
    }
}
} // namespace

namespace Store {

namespace {
// running works as a stack per thread. The constructor appends, and the destructor removes the
// calling thread's last entry, so nested works unwind in order.
struct OwnWorks
{
    QMutex mutex;
    QList<QPair<Qt::HANDLE, QString>> running;
};
OwnWorks& ownWorks()
{
    static OwnWorks works;
    return works;
}
} // namespace

OwnWork::OwnWork(const QString& what)
{
    const QMutexLocker lock(&ownWorks().mutex);
    ownWorks().running.append({QThread::currentThreadId(), what});
}

OwnWork::~OwnWork()
{
    const QMutexLocker lock(&ownWorks().mutex);
    auto& running = ownWorks().running;
    // The search runs from the end, so the innermost work of this thread is the one removed.
    for (qsizetype i = running.size() - 1; i >= 0; --i)
        if (running[i].first == QThread::currentThreadId()) {
            running.removeAt(i);
            break;
        }
}

QString ownWorkElsewhere()
{
    const QMutexLocker lock(&ownWorks().mutex);
    // Only another thread's work is reported, so a busy error on the thread doing the work is not
    // put down to that work itself. The first such entry wins.
    for (const auto& [thread, what] : std::as_const(ownWorks().running))
        if (thread != QThread::currentThreadId())
            return what;
    return QString();
}

namespace {
// Whether the disk holding file has room for a write of the database's size (16 MiB at the least).
bool diskHasRoom(const QString& file)
{
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &disk) != 0)
        return false;
    // f_bavail counts the blocks free to an unprivileged user, in units of f_frsize. For example,
    // 10000 blocks of 4096 bytes is about 39 MiB: room for a 20 MiB file, and above the 16 MiB
    // floor that small files get.
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    return free >= qMax<qint64>(16LL * 1024 * 1024, QFileInfo(file).size());
}
} // namespace

StoreError errorOf(int code, const QString& sqliteText, const QString& file)
{
    // SQLite's own words go to the log; the user is told what happened and what to do.
    qWarning("store error %d: %s%s", code, qUtf8Printable(sqliteText),
             file.isEmpty() ? "" : qUtf8Printable(QStringLiteral(" (") + file + QLatin1Char(')')));
    QString told;
    // Masking with 0xff takes the primary code out of an extended one, so SQLITE_IOERR_READ, for
    // example, falls under SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // A lock held by the program's own work on another thread is named to the user. Otherwise
        // another program is blamed.
        if (const QString own = ownWorkElsewhere(); !own.isEmpty()) {
            told = QStringLiteral("程序正在%1，数据库暂时无法读写。请等它完成后再试。").arg(own);
            break;
        }
        told = QStringLiteral(
            "数据库文件正被另一个程序占用，暂时无法读写。请关闭占用它的程序（例如另一个打开了这个文件的工具），"
            "或稍等片刻后再试。");
        break;
    case SQLITE_READONLY:
        told = QStringLiteral("数据库文件是只读的，修改无法保存。请检查数据库文件和它所在文件夹的权限。");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        told = QStringLiteral("没有权限访问数据库文件。请检查数据库文件和它所在文件夹的权限。");
        break;
    case SQLITE_FULL:
        // SQLite says "full" also when a table's keys have reached their largest value: with room
        // on the disk, that is what it is, and cleaning the disk would not help.
        if (diskHasRoom(file.isEmpty() ? Tdm::dbPath() : file)) {
            // Reached when the disk has room. With no file given, the main database's path is the
            // one checked.
            told = QStringLiteral("数据库无法再增加记录：记录的编号已经用到最大值（或数据库已到达大小上限），"
                                  "磁盘空间是够的，清理磁盘也没有用。请用“系统设置 → 备份与恢复”恢复一个较早的备份，"
                                  "或联系开发商。");
            break;
        }
        told = QStringLiteral("磁盘空间已满，修改无法保存。请清理磁盘后再试。");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        told = QStringLiteral("数据库文件已损坏，或者不是本程序的数据库，无法读取。请用备份的数据库文件替换它。");
        break;
    case SQLITE_CANTOPEN:
        told = QStringLiteral("无法打开数据库文件。请检查它是否存在、是不是一个文件夹，以及所在文件夹的权限。");
        break;
    case SQLITE_IOERR:
        told = QStringLiteral("读写数据库文件时磁盘出错，操作没有完成。请检查磁盘后再试。");
        break;
    default:
        // Other codes get only SQLite's text, with the file in parentheses when one is known.
        return StoreError(file.isEmpty() ? sqliteText : sqliteText + QStringLiteral(" (") + file + QLatin1Char(')'));
    }
    const QString detail = file.isEmpty() ? sqliteText : sqliteText + QStringLiteral(" (") + file + QLatin1Char(')');
    return StoreError(told + QStringLiteral("\n\n详细信息：") + detail);
}

StoreError errorOf(const QSqlError& error, const QString& file)
{
    // The native code comes from Qt's driver as a string. An empty one gives 0 from toInt, which
    // lands in the default case.
    return errorOf(error.nativeErrorCode().toInt(), error.text(), file);
}

QString boundText(const QString& text)
{
    return CleanText::stored(text, true);
}

QString requiredTitle(const QString& typed, const QString& refusal)
{
    const QString title = CleanText::title(typed);
    if (title.isEmpty())
        throw StoreError(refusal);
    return title;
}

QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& binds, const QString& file)
{
    QSqlQuery q(db);
    // Forward-only lets the driver hand over rows without keeping them for scrolling back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Store::errorOf(q.lastError(), file);
    for (const QVariant& v : binds)
        q.addBindValue(v.typeId() == QMetaType::QString ? QVariant(boundText(v.toString())) : v);
    if (!q.exec())
        throw Store::errorOf(q.lastError(), file);
    return q;
}

void inTransaction(QSqlDatabase db, const std::function<void()>& work)
{
    if (!db.transaction())
        throw Store::errorOf(db.lastError());
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The commit's error is read before rollback, which could replace lastError.
        const QSqlError error = db.lastError();
        db.rollback();
        throw errorOf(error);
    }
}

void eachRow(QSqlDatabase db, const QString& sql, const QVariantList& binds,
             const std::function<void(const RawRow&)>& row)
{
    sqlite3* connection = rawConnection(db);
    const Statement statement = prepared(connection, sql);
    bindAll(connection, statement.get(), binds);
    const RawRow raw(statement.get());
    int step;
    // Every call of row gets the same RawRow, reading whichever row the last step reached.
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW)
        row(raw);
    // A loop that ends on anything but SQLITE_DONE raises StoreError. A throw from row leaves the
    // unique_ptr to finalize the statement.
    if (step != SQLITE_DONE)
        throw failureOf(connection);
}

void runEach(QSqlDatabase db, const QString& sql, qsizetype count,
             const std::function<QVariantList(qsizetype)>& binds)
{
    sqlite3* connection = rawConnection(db);
    const Statement statement = prepared(connection, sql);
    for (qsizetype i = 0; i < count; ++i) {
        // A reset before each binding lets one prepared statement serve all count rows.
        // sqlite3_reset keeps earlier bindings, so any parameter that binds(i) does not cover
        // keeps its last value. A count of zero runs nothing.
        sqlite3_reset(statement.get());
        bindAll(connection, statement.get(), binds(i));
        if (sqlite3_step(statement.get()) != SQLITE_DONE)
            throw failureOf(connection);
    }
}

} // namespace Store
