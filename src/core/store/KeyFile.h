#pragma once
// The passwords' key moved to another machine: a small file holding the key sealed with a
// passphrase the user chooses (Argon2id with libsodium's moderate limits and a random salt, then
// XSalsa20-Poly1305), so that a backup's passwords open on a new machine. The plain key is never
// written, logged or shown. The format is in docs/key-file.md.
#include "core/store/StoreError.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace KeyFile {

// The shortest passphrase taken.
inline constexpr int kMinPassphrase = 8;

// How strong a passphrase looks: 0 too short, 1 weak, 2 fair, 3 strong; hint says it in Chinese.
int strength(const QString& passphrase, QString* hint = nullptr);
// Raises StoreError when passphrase is too short to seal a key with.
void requireStrength(const QString& passphrase);
// Writes key sealed with passphrase to path, readable by the user alone, replacing a file there
// whole. Raises StoreError when it cannot be written.
void write(const QString& path, const QByteArray& key, const QString& passphrase);
// A passphrase that does not open the file: wrong, or the sealed key changed in a file whole in form.
class WrongPassphrase : public StoreError
{
public:
    using StoreError::StoreError;
};
// Checks that path holds a whole key file before its passphrase is asked. Raises StoreError saying
// the file is not a key file, or is damaged (a line cut or changed, a field of the wrong length).
void check(const QString& path);
// The key in the file at path, opened with passphrase. Raises StoreError as check does, or
// WrongPassphrase.
QByteArray read(const QString& path, const QString& passphrase);

// The last export, as the user's settings keep it: when and where; an invalid date when never.
struct Export
{
    QDate day;
    QString path;
};
Export lastExport();
void noteExport(const QString& path, const QDate& day);

} // namespace KeyFile
