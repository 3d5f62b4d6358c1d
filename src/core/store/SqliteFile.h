#pragma once
// A connection of SQLite's own to one file, closed when it goes. The program's statements go
// through the store's runner (Runner.h) on the data module's connection (mydm.h); a backup copies
// the database through a connection of its own, on its worker thread, so that the program's
// connection stays free for the user meanwhile, and a backup copy, which the program did not
// necessarily write, is read through one opened defensively.
#include "core/store/StoreError.h"
#include "core/store/Runner.h"

#include <QFile>
#include <QString>
#include <memory>
#include <sqlite3.h>

class SqliteFile
{
public:
    SqliteFile(const QString& path, int flags, const QString& shownPath = QString())
        : m_path(shownPath.isEmpty() ? path : shownPath)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            close();
            throw Store::errorOf(rc, why, m_path);
        }
        sqlite3_busy_timeout(m_db, Store::kBusyWaitMs);
    }
    ~SqliteFile() { close(); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* get() const { return m_db; }
    const QString& path() const { return m_path; }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // The error of SQLite's last failure on this connection.
    StoreError failure(int rc) const { return Store::errorOf(rc, QString::fromUtf8(sqlite3_errmsg(m_db)), m_path); }
    // Runs sql and hands each row to row (which may be empty); raises StoreError.
    template <typename Row>
    void each(const QString& sql, Row&& row) const
    {
        sqlite3_stmt* prepared = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &prepared, nullptr);
        // Freed however the rows end, also when row raises.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, sqlite3_finalize);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(statement.get());
            if (rc == SQLITE_ROW)
                row(statement.get());
        }
        if (rc != SQLITE_DONE)
            throw failure(rc);
    }
    // The first column of the first row of sql, as text; empty when there is none.
    QString value(const QString& sql) const
    {
        QString text;
        bool first = true;
        each(sql, [&](sqlite3_stmt* s) {
            if (first)
                text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            first = false;
        });
        return text;
    }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};
