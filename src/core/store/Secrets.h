#pragma once
// Site passwords at rest: sealed with the program's key (XChaCha20-Poly1305, a random nonce for
// every value) and kept as text with a version prefix. The key lives in the desktop's secret store,
// or where none answers in a key file readable by the user alone; never beside the database, which
// keeps only a check value telling whether the key fits.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Secrets {

// The prefix of a sealed value; a stored password without it is still in clear.
inline constexpr char kPrefix[] = "qs1:";
// The text shown for a password that cannot be decrypted here.
QString undecryptable();

// A key kept for this user, and where: "secret-service" or the key file's path.
struct KeptKey
{
    QByteArray key; // 32 bytes
    QString place;
};
// The keys kept for this user: the secret store's, then the key file's (moved into the secret store
// when it answers and holds none); loaded at the first call of a run that finds any. A key file that
// is there but cannot be read raises a StoreError saying so. Nothing is ever made here.
QList<KeptKey> keptKeys();
// Makes a new key and keeps it (the secret store, or else the key file). A key kept before is first
// copied beside the key file, as quillet.key.replaced-DATE, so that it is never lost.
KeptKey makeKey();
// Keeps key the way keys are kept (the secret store, or else the key file), a key kept before first
// copied beside the key file as makeKey does.
KeptKey keepKey(const QByteArray& key);
// The first kept key, or a new one when none is kept: only for a database that holds no check value.
QByteArray key();
// Where the first kept key is (or a new one would be) kept.
QString keyPlace();
// The key file used where no secret store answers: $XDG_CONFIG_HOME/Quillet/quillet.key.
QString keyFilePath();
// Forgets the keys loaded in this run, so that the next call loads them again (a key brought back
// while the program runs is found).
void forgetKey();

// Whether stored is a sealed value (else a password still in clear).
bool isSealed(const QString& stored);
// clear sealed with key.
QString seal(const QString& clear, const QByteArray& key);
// The clear text of a sealed value; empty when key does not open it (wrong key, damaged value).
std::optional<QString> open(const QString& sealed, const QByteArray& key);
// The value kept in the database to tell whether a key fits; it reveals nothing of the key.
QString checkValue(const QByteArray& key);

} // namespace Secrets
