#include "core/store/mydm.h"

#include "core/store/StoreError.h"
#include "core/store/Migrations.h"
#include "core/util/CleanText.h"
#include "core/util/Folders.h"
#include "core/util/mylib.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>
#include <sqlite3.h>

Tdm* dm = nullptr;

namespace {

std::atomic<int> g_instances{0};

// Opens db on the file at path. The file must already exist unless create is set, so that a
// missing database is reported instead of being replaced by a new empty one. A file that is not
// a database is refused here too.
void openFile(QSqlDatabase& db, const QString& path, bool create)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
    // A file another program holds is waited for only a moment, then said so: the window never freezes.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(Store::kBusyWaitMs));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db.setDatabaseName(QString());
        throw Store::errorOf(error, QDir::toNativeSeparators(path));
    }
    try {
        Store::run(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, QDir::toNativeSeparators(path));
    } catch (const StoreError&) {
        db.close();
        db.setDatabaseName(QString());
        throw;
    }
}

} // namespace

Tdm::Tdm()
{
    const int n = ++g_instances;
    m_generalName = QStringLiteral("quillet-query-%1").arg(n);
    m_connName = QStringLiteral("quillet-conn-%1").arg(n);
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_generalName);
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connName);
    if (!dm)
        dm = this;
}

Tdm::~Tdm()
{
    closedb();
    disconnect();
    QSqlDatabase::removeDatabase(m_generalName);
    QSqlDatabase::removeDatabase(m_connName);
    if (dm == this)
        dm = nullptr;
}

QString Tdm::dbPath()
{
    return dbPath(Folders::data());
}

QString Tdm::dbPath(const QString& folder)
{
    return folder + QStringLiteral("syslib/funlib.mdb");
}

QSqlDatabase Tdm::general() const
{
    return QSqlDatabase::database(m_generalName, false);
}

QSqlDatabase Tdm::conn() const
{
    return QSqlDatabase::database(m_connName, false);
}

bool Tdm::generalOpen() const
{
    return general().isOpen();
}

bool Tdm::connectionOpen() const
{
    return conn().isOpen();
}

void Tdm::openconn(const QString& tab)
{
    QSqlDatabase db = general();
    if (db.isOpen())
        db.close();
    m_generalFile = tab;
}

void Tdm::closedb()
{
    QSqlDatabase db = general();
    if (db.isOpen())
        db.close();
    db.setDatabaseName(QString());
    m_generalFile.clear();
}

QSqlDatabase Tdm::openGeneral()
{
    QSqlDatabase db = general();
    if (m_generalFile.isEmpty())
        throw StoreError(QStringLiteral("数据库连接未打开"));
    if (!db.isOpen()) {
        openFile(db, m_generalFile, false);
        // Once in a run, each file is made ready: its rights, its version.
        // (A query may run on a worker thread with a data module of its own.)
        static QMutex guard;
        static QSet<QString> prepared;
        const QString path = QFileInfo(m_generalFile).absoluteFilePath();
        QMutexLocker lock(&guard);
        if (!prepared.contains(path)) {
            try {
                Migrations::prepare(db, path);
            } catch (...) {
                db.close();
                throw;
            }
            prepared.insert(path);
        }
    }
    return db;
}

void Tdm::connect(const QString& tab)
{
    disconnect();
    QSqlDatabase db = conn();
    m_connFile = tab;
    try {
        openFile(db, tab, false);
    } catch (...) {
        m_connFile.clear();
        throw;
    }
}

void Tdm::disconnect()
{
    QSqlDatabase db = conn();
    if (db.isOpen())
        db.close();
    db.setDatabaseName(QString());
    m_connFile.clear();
}

QStringList Tdm::gettable(const QString& tab)
{
    connect(tab);
    QStringList names;
    try {
        // The store's own bookkeeping tables (sqlite_...) are not the user's.
        QSqlQuery q = Store::run(conn(), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
        while (q.next())
            names << q.value(0).toString();
    } catch (const StoreError&) {
    }
    disconnect();
    return names;
}

int Tdm::createtable(const QString& tab, const QString& dosql)
{
    // The general query works through this connection for the statement and is released after.
    closedb();
    connect(tab);
    int result = 0;
    try {
        Store::run(conn(), dosql);
        result = 1;
    } catch (const StoreError& e) {
        m_lastError = e.message();
    }
    disconnect();
    return result;
}

void Tdm::createFile(const QString& tab)
{
    if (QFileInfo::exists(tab))
        throw StoreError(QStringLiteral("数据库文件已存在: ") + QDir::toNativeSeparators(tab));
    const QString name = m_connName + QStringLiteral("-create");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        try {
            openFile(db, tab, true);
            // Writing the header makes the new file a complete, empty database.
            Store::run(db, QStringLiteral("PRAGMA application_id = 1364544588"));
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QList<QSqlRecord> Tdm::select(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = Store::run(openGeneral(), sql, binds);
    QList<QSqlRecord> rows;
    while (q.next())
        rows << q.record();
    if (q.lastError().isValid())
        throw Store::errorOf(q.lastError());
    return rows;
}

void Tdm::rows(const QString& sql, const QVariantList& binds, const std::function<void(const RawRow&)>& row)
{
    Store::eachRow(openGeneral(), sql, binds, row);
}

int Tdm::exec(const QString& sql, const QVariantList& binds)
{
    return Store::run(openGeneral(), sql, binds).numRowsAffected();
}

qint64 Tdm::insert(const QString& sql, const QVariantList& binds)
{
    return Store::run(openGeneral(), sql, binds).lastInsertId().toLongLong();
}

void Tdm::insertEach(const QString& sql, qsizetype count, const std::function<QVariantList(qsizetype)>& binds)
{
    Store::runEach(openGeneral(), sql, count, binds);
}

void Tdm::transaction(const std::function<void()>& work)
{
    Store::inTransaction(openGeneral(), work);
}
