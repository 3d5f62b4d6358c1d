#pragma once
// Website accounts (table reginfo). The website name identifies an account across all categories.
#include <QList>
#include <QString>
#include <optional>

class Tdm;

struct Account
{
    QString webname; // website name, required, unique
    QString weburl;  // address, required
    QString regname; // user name on the site
    QString pass;    // password on the site: shown in clear by the program, kept sealed in the store
    QString lb;      // category title
    QString dem;     // note
};

namespace Accounts {

// Widths of the text fields, as the store enforces them.
inline constexpr int kWebname = 50;
inline constexpr int kWeburl = 250;
inline constexpr int kRegname = 80;
inline constexpr int kPass = 50;

// The accounts filed under category lb, in store order; a missing value reads as empty.
QList<Account> inCategory(Tdm& dm, const QString& lb);
// The account of a website name, if there is one.
std::optional<Account> find(Tdm& dm, const QString& webname);
// Adds an account; every text is stored trimmed, the password sealed (at most kPass characters).
void add(Tdm& dm, const Account& a);
// Changes the account named a.webname; false when there is none. Texts are stored trimmed, the
// password sealed; a password shown as undecryptable keeps the value stored.
bool update(Tdm& dm, const Account& a);
// Whether a key kept here is the one the database's passwords were sealed with; true for a
// database that keeps no check value yet. Reads only.
bool keyFits(Tdm& dm);
// Starts over with a new key when no kept key fits: the old passwords stay as they are, unreadable
// without their key, and the database keeps the new key's check value. A key that fits is never
// replaced: false then, and nothing changes.
bool resetKey(Tdm& dm);
// Why a new or changed password cannot be saved while the database's key is not here.
QString keyMissingMessage();
// Writes the database's key, sealed with passphrase, to the key file at path (see KeyFile), and notes
// the export in the user's settings. Raises StoreError when no key here fits the database.
void exportKey(Tdm& dm, const QString& path, const QString& passphrase);
// Brings the key in the key file at path, opened with passphrase, to this machine when it fits the
// database and no kept key does; a key that fits is never replaced. Whether a key was kept (false:
// one that fits was here already). Raises StoreError, changing nothing, for a wrong passphrase, a
// file that is not a key file, or a key of another database.
bool importKey(Tdm& dm, const QString& path, const QString& passphrase);
// Deletes the account of a website name.
void remove(Tdm& dm, const QString& webname);

} // namespace Accounts
