#pragma once
// Tdm: the data module. Every screen reaches the database file through its general query,
// one statement at a time: openconn, one statement with bound values, closedb.

#include "core/store/Runner.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class Tdm
{
public:
    Tdm();
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // The database file: program folder + "syslib/funlib.mdb".
    static QString dbPath();
    // The database file under another program folder (ending in "/").
    static QString dbPath(const QString& folder);

    // Closes whatever the general query holds and points it at the file tab.
    void openconn(const QString& tab);
    // Closes the general query and releases its file; harmless when nothing is open.
    void closedb();

    // Names of the user tables and views of tab. Connection errors raise StoreError;
    // an error while listing gives what was read so far.
    QStringList gettable(const QString& tab);
    // Runs one statement on tab: 1 when it ran, 0 on any error of the statement. Connection
    // errors raise StoreError. Leaves the connection and the general query closed and unbound.
    int createtable(const QString& tab, const QString& dosql);
    // The store's message for the last statement of createtable that failed.
    QString lastError() const { return m_lastError; }
    // Creates an empty database file at tab; raises StoreError when that is not possible.
    void createFile(const QString& tab);

    // Runs a query on the general query's file and reads the whole result; raises StoreError.
    QList<QSqlRecord> select(const QString& sql, const QVariantList& binds = {});
    // Runs a query on the general query's file and hands each row to row, read by column position
    // straight from SQLite on the same connection, without keeping the result; raises StoreError.
    void rows(const QString& sql, const QVariantList& binds, const std::function<void(const RawRow&)>& row);
    // Runs a statement on the general query's file; returns the rows it touched. Raises StoreError.
    int exec(const QString& sql, const QVariantList& binds = {});
    // Runs an insert on the general query's file; returns the new row's key. Raises StoreError.
    qint64 insert(const QString& sql, const QVariantList& binds = {});
    // Runs the insert sql once for each of count rows, whose values binds(i) gives (texts cleaned
    // as every statement binds them), through one prepared statement. For many rows at once,
    // inside transaction(). Raises StoreError.
    void insertEach(const QString& sql, qsizetype count, const std::function<QVariantList(qsizetype)>& binds);
    // Runs work in one transaction on the general query's file: all of it is kept or none.
    void transaction(const std::function<void()>& work);

    // The file the general query is bound to; empty when it is released.
    QString generalFile() const { return m_generalFile; }
    // Whether the general query's connection is open.
    bool generalOpen() const;
    // The file the table connection is bound to; empty when unbound.
    QString connectionFile() const { return m_connFile; }
    // Whether the table connection is connected.
    bool connectionOpen() const;

private:
    QSqlDatabase general() const;
    QSqlDatabase conn() const;
    QSqlDatabase openGeneral();
    void connect(const QString& tab);
    void disconnect();

    QString m_generalName;
    QString m_connName;
    QString m_generalFile;
    QString m_connFile;
    QString m_lastError;
};

// The program's data module, created first at start-up.
extern Tdm* dm;

// One screen operation on the database file: points the general query at it and releases it
// at the end, also when a statement fails.
class DbSession
{
public:
    explicit DbSession(Tdm& data)
        : m_dm(data)
    {
        m_dm.openconn(Tdm::dbPath());
    }
    ~DbSession() { m_dm.closedb(); }
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;
    Tdm* operator->() { return &m_dm; }

private:
    Tdm& m_dm;
};
