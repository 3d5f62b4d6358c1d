#pragma once
// Site passwords at rest: sealed with the program's key (XChaCha20-Poly1305, a random nonce for
// every value) and kept as text with a version prefix. The key lives in the desktop's secret store,
// or where none answers in a key file readable by the user alone; never beside the database, which
// keeps only a check value telling whether the key fits.
#include <QByteArray>
#include <QString>
#include <optional>

namespace Secrets {

// The prefix of a sealed value; a stored password without it is still in clear.
inline constexpr char kPrefix[] = "qs1:";
// The text shown for a password that cannot be decrypted here.
QString undecryptable();

// The program's key (32 bytes), made once and kept; loaded at the first call of a run.
QByteArray key();
// Where the key is kept: "secret-service" or the key file's path.
QString keyPlace();
// The key file used where no secret store answers: $XDG_CONFIG_HOME/Quillet/quillet.key.
QString keyFilePath();
// Forgets the key loaded in this run, so that the next call loads it again.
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
