/*
 * Builds the statements that create the database's tables from small column helpers, each of which
 * adds a CHECK constraint, so that SQLite itself refuses text that is too long, a money value that
 * is not a whole integer, or a date that is badly formed. tables() builds its list once and then
 * returns the same list each time. Each entry pairs a table's statement with its log line, its
 * progress value and any index statements. The three extra tables use IF NOT EXISTS, so creating
 * them again on a file that already has them does nothing.
 */
#include "core/store/Schema.h"

namespace Schema {

namespace {
// %1 stands for the column at both places, so text("lb", 50) gives "lb TEXT CHECK(length(lb) <=
// 50)", a limit counted in characters.
QString text(const char* column, int width)
{
    return QStringLiteral("%1 TEXT CHECK(length(%1) <= %2)").arg(QLatin1String(column)).arg(width);
}
QString money(const char* column)
{
    // The typeof check admits only integers or NULL, so a REAL such as 1.5 is refused; amounts
    // must be scaled to whole numbers before they are bound.
    return QStringLiteral("%1 INTEGER DEFAULT 0 CHECK(%1 IS NULL OR typeof(%1) = 'integer')")
        .arg(QLatin1String(column));
}
QString day(const char* column)
{
    // The GLOB fixes the shape and date() refuses impossible values: "2023-13-01" matches the
    // GLOB, but date() returns NULL for month 13. A NULL date passes.
    return QStringLiteral("%1 TEXT CHECK(%1 IS NULL OR (%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"
                          " AND date(%1) IS NOT NULL))")
        .arg(QLatin1String(column));
}
QString table(const char* name, const QStringList& columns)
{
    // AUTOINCREMENT keeps SQLite from reusing the id of a deleted row.
    return QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, %2)")
        .arg(QLatin1String(name), columns.join(QStringLiteral(", ")));
}
} // namespace

const QList<TableDef>& tables()
{
    // A function-local static, so it is built on the first call only. The set-up creates the
    // tables in this order, and the progress values rise with it from 40 to 100.
    static const QList<TableDef> all = {
        {QStringLiteral("mylb"), table("mylb", {text("lb", 50)}), QStringLiteral("mylb Create ok"), 40},
        {QStringLiteral("mycount"),
         table("mycount", {text("fin", 50), money("fm"), day("fda"), QStringLiteral("dem TEXT NULL")}),
         QStringLiteral("mycount Create ok"),
         50,
         // The monthly listing and the period query select by date; the chart sums amounts by
         // date, which this index holds both of.
         {QStringLiteral("CREATE INDEX mycount_fda_fm ON mycount (fda, fm)")}},
        {QStringLiteral("mymb"),
         table("mymb", {text("year1", 30), text("month1", 30), QStringLiteral("mm REAL DEFAULT 0")}),
         QStringLiteral("mymm Create ok"), 60},
        {QStringLiteral("myoutdo"),
         table("myoutdo", {text("name", 30), money("fin"), money("fout"), day("fda"), day("fda2"),
                           QStringLiteral("dem TEXT NULL")}),
         QStringLiteral("myoutdo Create ok"), 70},
        {QStringLiteral("weblb"), table("weblb", {text("title", 50)}), QStringLiteral("meblb Create ok"), 80},
        {QStringLiteral("reginfo"),
         table("reginfo", {text("webname", 50), text("weburl", 250), text("regname", 80),
                           text("pass", kSealedPassWidth), text("lb", 30), QStringLiteral("dem TEXT NULL")}),
         QStringLiteral("reginfo Create ok"), 100},
    };
    return all;
}

QString keyCheckCreateSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (value TEXT NOT NULL)").arg(QLatin1String(kKeyCheckTable));
}

QString importsCreateSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS myimport (entry INTEGER NOT NULL)");
}

QString importSourcesCreateSql()
{
    // The width of 50 matches mylb's lb column.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS myimportsource (lb TEXT NOT NULL CHECK(length(lb) <= 50))");
}

} // namespace Schema
