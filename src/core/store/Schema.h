#pragma once
// The six tables of the database file and the statements that create them.
//
// Money columns (mycount.fm, myoutdo.fin, myoutdo.fout) hold whole ten-thousandths, so that four
// decimals are kept exactly. Date columns hold "YYYY-MM-DD" text, which orders as the dates do.
// Text widths are enforced by CHECK constraints, so that the store refuses a value too long.
#include <QList>
#include <QString>
#include <QStringList>

struct TableDef
{
    QString name;                 // table name
    QString createSql;            // the statement that creates it
    QString logLine;              // the set-up log line once it is created
    int progressAfter;            // the set-up progress once it is present
    QStringList afterCreate = {}; // statements that complete the table once it is created (indexes)
};

namespace Schema {

// The version of the file's layout this program writes (PRAGMA user_version). Files of version 0
// predate it: passwords in clear in a column of 50 characters, no key check; version 1 has the
// date index on mycount that version 2 replaces by one on date and amount; version 3 adds the table
// of the last import's entries, version 4 the table of the source names it added.
inline constexpr int kVersion = 4;

// The tables, in the order in which they are created.
const QList<TableDef>& tables();
// The longest stored password text: a password of 50 characters sealed (see Secrets).
inline constexpr int kSealedPassWidth = 400;
// The table that keeps the check value of the passwords' key, and the statement creating it.
inline constexpr char kKeyCheckTable[] = "keycheck";
QString keyCheckCreateSql();
// The table that keeps the keys of the entries the last import added, and the statement creating it.
QString importsCreateSql();
// The table that keeps the source names the last import added to the list, and the statement creating it.
QString importSourcesCreateSql();

} // namespace Schema
