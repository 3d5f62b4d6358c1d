#include "core/accounts/Accounts.h"
#include <QScopeGuard>
#include <QDir>
#include "core/util/CleanText.h"
#include "core/util/Clock.h"
#include "core/store/KeyFile.h"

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
    // A password is kept as typed, less the controls: no mark is taken out of it.
    const QString pass = Tmylib::trim(CleanText::stored(typed, false));
    if (pass.toUcs4().size() > kPass)
        throw StoreError(QStringLiteral("密码不能超过%1个字符").arg(kPass));
    return pass.isEmpty() ? pass : Secrets::seal(pass, key);
}

const QString kColumns = QStringLiteral("webname, weburl, regname, pass, lb, dem");

// The check value the database keeps for its key; empty when it keeps none yet.
QString storedCheck(Tdm& dm)
{
    DbSession db(dm);
    const auto rows = db->select(QStringLiteral("SELECT value FROM keycheck LIMIT 1"));
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// The kept key whose check value is check; a key brought back while the program runs is found.
std::optional<QByteArray> keyWithCheck(const QString& check)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const Secrets::KeptKey& k : Secrets::keptKeys())
            if (Secrets::checkValue(k.key) == check)
                return k.key;
        Secrets::forgetKey();
    }
    return std::nullopt;
}

// The key the passwords are read with: the one that fits, or else none (they show as
// undecryptable). Reading never makes a key and never writes.
QByteArray readingKey(Tdm& dm)
{
    const QString check = storedCheck(dm);
    if (check.isEmpty()) {
        const QList<Secrets::KeptKey> keys = Secrets::keptKeys();
        return keys.isEmpty() ? QByteArray() : keys.first().key;
    }
    return keyWithCheck(check).value_or(QByteArray());
}

// The key a password is sealed with. A database that keeps no check value yet takes the kept key
// (or a new one) and its check value; one whose key is not here refuses, so that no password is
// ever sealed with a key the other passwords do not share.
QByteArray sealingKey(Tdm& dm)
{
    const QString check = storedCheck(dm);
    if (check.isEmpty()) {
        const QByteArray key = Secrets::key();
        DbSession db(dm);
        db->insert(QStringLiteral("INSERT INTO keycheck (value) VALUES (?)"), {Secrets::checkValue(key)});
        return key;
    }
    if (const std::optional<QByteArray> key = keyWithCheck(check))
        return *key;
    throw StoreError(keyMissingMessage());
}
} // namespace

QString keyMissingMessage()
{
    return QStringLiteral("这台电脑上没有能打开这个数据库中网站密码的密钥，所以现在不能保存新的或修改过的密码"
                          "（其他内容可以照常保存）。请用“系统设置 → 导入密钥…”（“备份与恢复”中也有）导入从原来电脑"
                          "导出的密钥文件（也可以按说明文件把密钥放到 %1），或者在“系统设置”菜单中选择“重新设置密钥…”，"
                          "放弃原来的密码、用新的密钥重新开始。")
        .arg(Secrets::keyFilePath());
}

// Each function takes the key before it opens the file for its statement: fetching it may wait
// for the secret store.

QList<Account> inCategory(Tdm& dm, const QString& lb)
{
    const QByteArray key = readingKey(dm);
    DbSession db(dm);
    QList<Account> out;
    for (const QSqlRecord& r : db->select(QStringLiteral("SELECT %1 FROM reginfo WHERE lb = ?").arg(kColumns), {lb}))
        out << fromRecord(r, key);
    return out;
}

std::optional<Account> find(Tdm& dm, const QString& webname)
{
    const QByteArray key = readingKey(dm);
    DbSession db(dm);
    const auto rows = db->select(QStringLiteral("SELECT %1 FROM reginfo WHERE webname = ?").arg(kColumns), {webname});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first(), key);
}

void add(Tdm& dm, const Account& a)
{
    const QString webname = Store::requiredTitle(a.webname, QStringLiteral("请输入网站名称"));
    const QString pass = CleanText::field(a.pass).isEmpty() ? QStringLiteral("") : storedPass(a.pass, sealingKey(dm));
    DbSession db(dm);
    db->insert(
        QStringLiteral("INSERT INTO reginfo (weburl, regname, pass, lb, dem, webname) VALUES (?, ?, ?, ?, ?, ?)"),
        {CleanText::field(a.weburl), CleanText::field(a.regname), pass, CleanText::title(a.lb), CleanText::note(a.dem),
         webname});
}

bool update(Tdm& dm, const Account& a)
{
    const bool keepPass = a.pass == Secrets::undecryptable();
    const QString pass =
        keepPass || CleanText::field(a.pass).isEmpty() ? QStringLiteral("") : storedPass(a.pass, sealingKey(dm));
    DbSession db(dm);
    // The first record of that name, as the editor found it.
    const QString record = QStringLiteral("(SELECT id FROM reginfo WHERE webname = ? ORDER BY id LIMIT 1)");
    // A password that could not be decrypted here keeps what is stored.
    if (keepPass)
        return db->exec(QStringLiteral("UPDATE reginfo SET weburl = ?, regname = ?, lb = ?, dem = ? WHERE id = ") +
                            record,
                        {CleanText::field(a.weburl), CleanText::field(a.regname), CleanText::title(a.lb), CleanText::note(a.dem),
                         CleanText::title(a.webname)}) > 0;
    return db->exec(
               QStringLiteral("UPDATE reginfo SET weburl = ?, regname = ?, pass = ?, lb = ?, dem = ? WHERE id = ") +
                   record,
               {CleanText::field(a.weburl), CleanText::field(a.regname), pass, CleanText::title(a.lb), CleanText::note(a.dem),
                CleanText::title(a.webname)}) > 0;
}

bool keyFits(Tdm& dm)
{
    const QString check = storedCheck(dm);
    return check.isEmpty() || keyWithCheck(check).has_value();
}

bool resetKey(Tdm& dm)
{
    if (keyFits(dm))
        return false;
    const Secrets::KeptKey made = Secrets::makeKey();
    DbSession db(dm);
    db->transaction([&] {
        db->exec(QStringLiteral("DELETE FROM keycheck"));
        db->insert(QStringLiteral("INSERT INTO keycheck (value) VALUES (?)"), {Secrets::checkValue(made.key)});
    });
    return true;
}

void exportKey(Tdm& dm, const QString& path, const QString& passphrase)
{
    // The key the passwords are sealed with: a database that has none yet gets it now, as its
    // first password would.
    // Before a key is made for a database that has none.
    KeyFile::requireStrength(passphrase);
    if (!keyFits(dm))
        throw StoreError(QStringLiteral("这台电脑上没有能打开这个数据库中网站密码的密钥，无法导出。"));
    const QByteArray key = sealingKey(dm);
    KeyFile::write(path, key, passphrase);
    KeyFile::noteExport(path, Clock::now().date());
}

bool importKey(Tdm& dm, const QString& path, const QString& passphrase)
{
    QByteArray key = KeyFile::read(path, passphrase);
    const QString check = storedCheck(dm);
    const auto forget = qScopeGuard([&] { std::fill(key.begin(), key.end(), '\0'); });
    if (!check.isEmpty() && Secrets::checkValue(key) != check)
        throw StoreError(QStringLiteral("密钥文件“%1”里的密钥打不开这个数据库中的网站密码（它属于另一个数据库）。"
                                        "没有做任何改动。")
                             .arg(QDir::toNativeSeparators(path)));
    if (keyFits(dm) && (!check.isEmpty() || !Secrets::keptKeys().isEmpty()))
        return false;
    Secrets::keepKey(key);
    if (check.isEmpty()) {
        DbSession db(dm);
        db->insert(QStringLiteral("INSERT INTO keycheck (value) VALUES (?)"), {Secrets::checkValue(key)});
    }
    return true;
}

void remove(Tdm& dm, const QString& webname)
{
    DbSession db(dm);
    db->exec(QStringLiteral("DELETE FROM reginfo WHERE webname = ?"), {webname});
}

} // namespace Accounts
