/*
 * Keeps the source names in table mylb. registerName looks a name up before inserting it, so the
 * same name never gets a second row. names() trims each stored name as it reads it.
 */
#include "core/ledger/Sources.h"

#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/mylib.h"

namespace Sources {

QStringList names(Tdm& dm)
{
    DbSession db(dm);
    QStringList out;
    for (const QSqlRecord& r : db->select(QStringLiteral("SELECT lb FROM mylb")))
        out << Tmylib::trim(r.value(0).toString());
    return out;
}

void registerName(Tdm& dm, const QString& name)
{
    const QString n = Store::requiredTitle(name, QStringLiteral("请选择或输入一下收入来源"));
    DbSession db(dm);
    if (db->select(QStringLiteral("SELECT id FROM mylb WHERE lb = ?"), {n}).isEmpty())
        db->insert(QStringLiteral("INSERT INTO mylb (lb) VALUES (?)"), {n});
}

void remove(Tdm& dm, const QString& name)
{
    DbSession db(dm);
    // Cleaned the same way imports clean names, so it matches the names as they were stored.
    db->exec(QStringLiteral("DELETE FROM mylb WHERE lb = ?"), {CleanText::title(name)});
}

} // namespace Sources
