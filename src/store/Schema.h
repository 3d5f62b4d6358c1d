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

// The tables, in the order in which they are created.
const QList<TableDef>& tables();

} // namespace Schema
