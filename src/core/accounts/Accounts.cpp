#include "core/accounts/Accounts.h"

#include "core/store/Secrets.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"

namespace Accounts {

namespace {
// A stored password as the user reads it: opened with the key; a value that the key does not open
// shows as Secrets::undecryptable().
QString readPass(const QString& stored, const QByteArray& key)
{
    if (stored.isEmpty() || !Secrets::isSealed(stored))
        return stored;
    return Secrets::open(stored, key).value_or(Secrets::undecryptable());
}

Account fromRecord(const QSqlRecord& r, const QByteArray& key)
{
    return {r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), readPass(r.value(3).toString(), key),
            r.value(4).toString(), r.value(5).toString()};
}

// The password as it is kept: sealed; refused beyond kPass characters as typed.
QString storedPass(const QString& typed, const QByteArray& key)
{
    const QString pass = Tmylib::trim(typed);
    if (pass.size() > kPass)
        throw StoreError(QStringLiteral("密码不能超过%1个字符").arg(kPass));
    return pass.isEmpty() ? pass : Secrets::seal(pass, key);
}

const QString kColumns = QStringLiteral("webname, weburl, regname, pass, lb, dem");
} // namespace

// Each function takes the key before it opens the file: fetching it may wait for the secret store.

QList<Account> inCategory(Tdm& dm, const QString& lb)
{
    const QByteArray key = Secrets::key();
    DbSession db(dm);
    QList<Account> out;
    for (const QSqlRecord& r : db->select(QStringLiteral("SELECT %1 FROM reginfo WHERE lb = ?").arg(kColumns), {lb}))
        out << fromRecord(r, key);
    return out;
}

std::optional<Account> find(Tdm& dm, const QString& webname)
{
    const QByteArray key = Secrets::key();
    DbSession db(dm);
    const auto rows = db->select(QStringLiteral("SELECT %1 FROM reginfo WHERE webname = ?").arg(kColumns), {webname});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first(), key);
}

void add(Tdm& dm, const Account& a)
{
    const QString pass = storedPass(a.pass, Secrets::key());
    DbSession db(dm);
    db->insert(
        QStringLiteral("INSERT INTO reginfo (weburl, regname, pass, lb, dem, webname) VALUES (?, ?, ?, ?, ?, ?)"),
        {Tmylib::trim(a.weburl), Tmylib::trim(a.regname), pass, Tmylib::trim(a.lb), Tmylib::trim(a.dem),
         Tmylib::trim(a.webname)});
}

bool update(Tdm& dm, const Account& a)
{
    const bool keepPass = a.pass == Secrets::undecryptable();
    const QString pass = keepPass ? QString() : storedPass(a.pass, Secrets::key());
    DbSession db(dm);
    // The first record of that name, as the editor found it.
    const QString record = QStringLiteral("(SELECT id FROM reginfo WHERE webname = ? ORDER BY id LIMIT 1)");
    // A password that could not be decrypted here keeps what is stored.
    if (keepPass)
        return db->exec(QStringLiteral("UPDATE reginfo SET weburl = ?, regname = ?, lb = ?, dem = ? WHERE id = ") +
                            record,
                        {Tmylib::trim(a.weburl), Tmylib::trim(a.regname), Tmylib::trim(a.lb), Tmylib::trim(a.dem),
                         Tmylib::trim(a.webname)}) > 0;
    return db->exec(
               QStringLiteral("UPDATE reginfo SET weburl = ?, regname = ?, pass = ?, lb = ?, dem = ? WHERE id = ") +
                   record,
               {Tmylib::trim(a.weburl), Tmylib::trim(a.regname), pass, Tmylib::trim(a.lb), Tmylib::trim(a.dem),
                Tmylib::trim(a.webname)}) > 0;
}

bool keyFits(Tdm& dm)
{
    const QString check = Secrets::checkValue(Secrets::key());
    DbSession db(dm);
    const auto rows = db->select(QStringLiteral("SELECT value FROM keycheck LIMIT 1"));
    if (rows.isEmpty()) {
        db->insert(QStringLiteral("INSERT INTO keycheck (value) VALUES (?)"), {check});
        return true;
    }
    return rows.first().value(0).toString() == check;
}

void remove(Tdm& dm, const QString& webname)
{
    DbSession db(dm);
    db->exec(QStringLiteral("DELETE FROM reginfo WHERE webname = ?"), {webname});
}

} // namespace Accounts
