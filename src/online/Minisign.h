#pragma once
// Detached signatures in minisign's format (Ed25519, plain or over the BLAKE2b-512 hash of the
// message), checked with libsodium. The vendor signs with the minisign tool; the program holds the
// public key's text.
#include <QByteArray>
#include <QString>

namespace Minisign {

// Whether signatureFile (the whole .minisig text) is a valid signature of message by the key
// publicKey (the key file's text, or only its base64 line). On false, why says what failed.
bool verify(const QByteArray& message, const QByteArray& signatureFile, const QString& publicKey,
            QString* why = nullptr);

// Whether publicKey is a key this program can use.
bool isKey(const QString& publicKey);

} // namespace Minisign
