/*
 * Reads and writes account records in the reginfo table, each call opening its own DbSession on
 * the given Tdm. Reads select the six columns in kColumns and turn each row into an Account
 * through fromRecord. Writes trim every field first and bind them by position in trimmedFields'
 * order.
 */
#include "accounts/Accounts.h"

#include "store/mydm.h"
#include "util/mylib.h"

namespace Accounts {

namespace {
// Fills Account positionally in kColumns' order, so that order must match Account's member order.
Account fromRecord(const QSqlRecord& r)
{
    return {r.value(QStringLiteral("webname")).toString(), r.value(QStringLiteral("weburl")).toString(),
            r.value(QStringLiteral("regname")).toString(), r.value(QStringLiteral("pass")).toString(),
            r.value(QStringLiteral("lb")).toString(),      r.value(QStringLiteral("dem")).toString()};
}

// The order must match the placeholders: the five data columns, then webname last. This serves
// insert's column list and update's WHERE subquery alike.
QVariantList trimmedFields(const Account& a)
{
    return {Tmylib::trim(a.weburl), Tmylib::trim(a.regname), Tmylib::trim(a.pass),
            Tmylib::trim(a.lb),     Tmylib::trim(a.dem),     Tmylib::trim(a.webname)};
}

const QString kColumns = QStringLiteral("webname, weburl, regname, pass, lb, dem");
} // namespace

QList<Account> inCategory(Tdm& dm, const QString& lb)
{
    DbSession db(dm);
    QList<Account> out;
    for (const QSqlRecord& r : db->select(QStringLiteral("SELECT %1 FROM reginfo WHERE lb = ?").arg(kColumns), {lb}))
        out << fromRecord(r);
    return out;
}

// Gives nullopt when no record has that name, otherwise the first row returned.
std::optional<Account> find(Tdm& dm, const QString& webname)
{
    DbSession db(dm);
    const auto rows = db->select(QStringLiteral("SELECT %1 FROM reginfo WHERE webname = ?").arg(kColumns), {webname});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first());
}

void add(Tdm& dm, const Account& a)
{
    DbSession db(dm);
    db->insert(
        QStringLiteral("INSERT INTO reginfo (weburl, regname, pass, lb, dem, webname) VALUES (?, ?, ?, ?, ?, ?)"),
        trimmedFields(a));
}

// True only when the database reports at least one changed row.
bool update(Tdm& dm, const Account& a)
{
    DbSession db(dm);
    // The first record of that name, as the editor found it.
    return db->exec(QStringLiteral("UPDATE reginfo SET weburl = ?, regname = ?, pass = ?, lb = ?, dem = ? "
                                   "WHERE id = (SELECT id FROM reginfo WHERE webname = ? ORDER BY id LIMIT 1)"),
                    trimmedFields(a)) > 0;
}

// Deletes every record with that name, whereas update changes only the lowest id.
void remove(Tdm& dm, const QString& webname)
{
    DbSession db(dm);
    db->exec(QStringLiteral("DELETE FROM reginfo WHERE webname = ?"), {webname});
}

} // namespace Accounts
