/*
 * Reads and changes the weblb table, keeping the accounts in reginfo in step with it, since an
 * account names its category by title. Each function opens its own DbSession for its statements;
 * add and rename first check for a duplicate title through exists, which opens a session of its
 * own.
 */
#include "core/accounts/Categories.h"

#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/mylib.h"

namespace Categories {

QStringList titles(Tdm& dm)
{
    DbSession db(dm);
    QStringList out;
    for (const QSqlRecord& r : db->select(QStringLiteral("SELECT title FROM weblb")))
        out << r.value(0).toString();
    return out;
}

int accountCount(Tdm& dm, const QString& title)
{
    DbSession db(dm);
    // A COUNT query yields one row even when no account matches, so first() is there to read and
    // gives 0 then.
    return db->select(QStringLiteral("SELECT COUNT(*) FROM reginfo WHERE lb = ?"), {title}).first().value(0).toInt();
}

bool exists(Tdm& dm, const QString& title)
{
    DbSession db(dm);
    return !db->select(QStringLiteral("SELECT id FROM weblb WHERE title = ?"), {title}).isEmpty();
}

namespace {
// Titles are the categories' identity: a second one of the same text is refused.
void refuseDuplicate(Tdm& dm, const QString& title)
{
    if (exists(dm, title))
        throw StoreError(QStringLiteral("该类别名已存在，请换名"));
}
} // namespace

void add(Tdm& dm, const QString& typed)
{
    const QString title = Store::requiredTitle(typed, QStringLiteral("请输入新的类别名称，注意不能与原先的重复"));
    refuseDuplicate(dm, title);
    DbSession db(dm);
    db->insert(QStringLiteral("INSERT INTO weblb (title) VALUES (?)"), {title});
}

void rename(Tdm& dm, const QString& oldTitle, const QString& typed)
{
    const QString newTitle = Store::requiredTitle(typed, QStringLiteral("请输入新的类别名称，注意不能与原先的重复"));
    // A rename to the same title skips the check, which would otherwise find the category itself
    // and refuse.
    if (newTitle != oldTitle)
        refuseDuplicate(dm, newTitle);
    DbSession db(dm);
    // One transaction for both updates, so a failure leaves neither the category nor its accounts
    // renamed.
    db->transaction([&] {
        db->exec(QStringLiteral("UPDATE weblb SET title = ? WHERE title = ?"), {newTitle, oldTitle});
        db->exec(QStringLiteral("UPDATE reginfo SET lb = ? WHERE lb = ?"), {newTitle, oldTitle});
    });
}

bool remove(Tdm& dm, const QString& title)
{
    // Deleting a category in use would leave its accounts filed under a title no category has.
    if (accountCount(dm, title) > 0)
        return false;
    DbSession db(dm);
    db->exec(QStringLiteral("DELETE FROM weblb WHERE title = ?"), {title});
    return true;
}

} // namespace Categories
