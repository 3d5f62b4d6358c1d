#pragma once
// Tdm: the data module. Every screen reaches the database file through its general query,
// one statement at a time: openconn, one statement with bound values, closedb.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

struct sqlite3_stmt;

// A result row as SQLite gives it, read by column position without Qt's conversions; valid only
// inside the callback that receives it.
class RawRow
{
public:
    explicit RawRow(sqlite3_stmt* statement)
        : m_statement(statement)
    {}
    qint64 integer(int col) const;
    QString text(int col) const;
    // The column's text as UTF-8 bytes.
    QByteArrayView bytes(int col) const;

private:
    sqlite3_stmt* m_statement;
};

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

class StoreError;
class QSqlError;

namespace Store {
// How long a statement waits for a file another program holds before it fails.
inline constexpr int kBusyWaitMs = 400;
// The error to raise for a failure of SQLite (its result code and own text, the file when known):
// the common cases (a file held by another program, read-only, full disk, damaged or not a
// database, no rights, cannot open) explained in Chinese with what to do, SQLite's own words after
// it as the detail and in the log. Other failures keep SQLite's own text.
StoreError errorOf(int code, const QString& sqliteText, const QString& file = QString());
StoreError errorOf(const QSqlError& error, const QString& file = QString());
// Marks long work of the program's own that holds the database file for a while (a backup, an
// import's write) for as long as it lives, so that another part of the program that finds the file
// busy is told what holds it instead of blaming another program.
class OwnWork
{
public:
    explicit OwnWork(const QString& what);
    ~OwnWork();
    OwnWork(const OwnWork&) = delete;
    OwnWork& operator=(const OwnWork&) = delete;
};
// What the program's own long work on another thread than this one is doing; empty when none.
QString ownWorkElsewhere();
// A text as every statement binds it, whatever called: NUL and the other controls below 32 taken out
// but line breaks, a lone surrogate made U+FFFD (see CleanText::stored). The rules of each table
// clean their fields further (CleanText::field, note, title).
QString boundText(const QString& text);
// Runs one statement on db with bound values, texts cleaned by boundText; raises StoreError with
// the store's message.
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& binds = {});
// Runs work in one transaction on db: all of it is kept or none; raises StoreError.
void inTransaction(QSqlDatabase db, const std::function<void()>& work);
} // namespace Store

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
