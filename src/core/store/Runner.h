#pragma once
// The store's runner: the one way a statement reaches SQLite. Every statement of the program goes
// through it on a connection the data module (mydm.h) or the schema's migrations hold, its values
// bound and its texts cleaned one way, its failure said one way (errorOf). Most statements run
// through Qt's query (run); the two that handle many rows at once (eachRow, a long listing read
// without keeping the result; runEach, one prepared insert for many rows) run SQLite's own
// statement on the same connection, which is what makes a listing of a million rows quick.
// The one other connection is SqliteFile's (SqliteFile.h), said there.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3_stmt;
class StoreError;
class QSqlError;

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
// typed cleaned as a title (CleanText::title); raises StoreError saying refusal when nothing is left:
// no write stores a name that cleans to empty, whatever screen or import called it.
QString requiredTitle(const QString& typed, const QString& refusal);
// Runs one statement on db with bound values, texts cleaned by boundText; raises StoreError with
// the store's message (naming file when given).
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& binds = {}, const QString& file = QString());
// Runs work in one transaction on db: all of it is kept or none; raises StoreError.
void inTransaction(QSqlDatabase db, const std::function<void()>& work);
// Runs a query on db and hands each row to row, read by column position straight from SQLite on
// the same connection, without keeping the result; raises StoreError.
void eachRow(QSqlDatabase db, const QString& sql, const QVariantList& binds,
             const std::function<void(const RawRow&)>& row);
// Runs the statement sql once for each of count rows, whose values binds(i) gives, through one
// prepared statement on db; raises StoreError.
void runEach(QSqlDatabase db, const QString& sql, qsizetype count,
             const std::function<QVariantList(qsizetype)>& binds);
} // namespace Store
