#pragma once
// The schema's migrations: what opening a database file does once in a run, before any statement:
// rights narrowed to the user, a file of a newer version refused unchanged, a file of an older
// version brought up to this one in one transaction (a wider password column, passwords sealed,
// the key check table, the date index).
#include <QSqlDatabase>
#include <QString>

namespace Migrations {

// Prepares the open file at path for use; raises StoreError when it must not be used. A file that
// lacks any of the six tables is left as it is: the set-up completes it.
void prepare(QSqlDatabase& db, const QString& path);

// What the user is told of a file at path written by a newer program (schema version).
QString newerVersionMessage(const QString& path, int version);

// Narrows the rights of the database file at path to 0600 and of its folder to 0700.
void narrowRights(const QString& path);

} // namespace Migrations
