/*
 * Maps rows of the myoutdo table to Investment values and back. fields() builds the values in the
 * column order that both the INSERT and the UPDATE statements use, and update appends the key for
 * its WHERE clause. Dates are kept as text written by Dates::toText, and an unset date as SQL
 * NULL.
 */
#include "core/investments/Investments.h"

#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/Dates.h"
#include "core/util/mylib.h"

namespace Investments {

namespace {
const QString kColumns = QStringLiteral("id, name, fin, fout, fda, fda2, dem");

Investment fromRecord(const QSqlRecord& r)
{
    // Columns are read by name, so this does not depend on the order in kColumns; a NULL amount
    // reads as 0.
    return {r.value(QStringLiteral("id")).toLongLong(),
            r.value(QStringLiteral("name")).toString(),
            r.value(QStringLiteral("fin")).toLongLong(),
            r.value(QStringLiteral("fout")).toLongLong(),
            Dates::fromText(r.value(QStringLiteral("fda")).toString()),
            Dates::fromText(r.value(QStringLiteral("fda2")).toString()),
            r.value(QStringLiteral("dem")).toString()};
}

QVariant day(const QDate& d)
{
    // An invalid QDate (no date given) becomes a null QVariant, stored as NULL rather than as
    // text.
    return d.isValid() ? QVariant(Dates::toText(d)) : QVariant();
}

QVariantList fields(const Investment& i)
{
    // The name goes through Store::requiredTitle with a prompt asking for it; the order here must
    // match the column lists of add and update.
    return {Store::requiredTitle(i.name, QStringLiteral("请输入一下投资项目的名称")), i.fin, i.fout, day(i.fda), day(i.fda2),
            CleanText::note(i.dem)};
}
} // namespace

QList<Investment> all(Tdm& dm)
{
    DbSession db(dm);
    QList<Investment> out;
    // Keys are assigned by the store as rows are added, so ordering by id gives the order they
    // were recorded.
    for (const QSqlRecord& r : db->select(QStringLiteral("SELECT %1 FROM myoutdo ORDER BY id").arg(kColumns)))
        out << fromRecord(r);
    return out;
}

std::optional<Investment> find(Tdm& dm, qint64 id)
{
    DbSession db(dm);
    const auto rows = db->select(QStringLiteral("SELECT %1 FROM myoutdo WHERE id = ?").arg(kColumns), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first());
}

qint64 add(Tdm& dm, const Investment& i)
{
    DbSession db(dm);
    // The insert's result is handed back as the new investment's key.
    return db->insert(QStringLiteral("INSERT INTO myoutdo (name, fin, fout, fda, fda2, dem) VALUES (?, ?, ?, ?, ?, ?)"),
                      fields(i));
}

bool update(Tdm& dm, const Investment& i)
{
    DbSession db(dm);
    QVariantList values = fields(i);
    // Appended last to fill the trailing "WHERE id = ?".
    values << i.id;
    // Zero changed rows, because the id no longer exists, becomes false.
    return db->exec(QStringLiteral(
                        "UPDATE myoutdo SET name = ?, fin = ?, fout = ?, fda = ?, fda2 = ?, dem = ? WHERE id = ?"),
                    values) > 0;
}

void remove(Tdm& dm, qint64 id)
{
    DbSession db(dm);
    db->exec(QStringLiteral("DELETE FROM myoutdo WHERE id = ?"), {id});
}

} // namespace Investments
