/*
 * Checks a minisign detached signature with libsodium functions from Crypto::functions(), whose
 * StoreError becomes a failure. The public key is parsed into a key id and an Ed25519 key, and the
 * signature file's four non-blank lines are parsed and matched against that id. The signature is
 * then checked over the message, or over its hash, and the global signature is checked over the
 * signature plus the trusted comment. Every failure goes through fail, which sets why only when it
 * is given.
 */
#include "online/Minisign.h"

#include "core/modules/crypto/Crypto.h"
#include "core/store/StoreError.h"

#include <QList>

namespace Minisign {

namespace {

// Length of the key id that follows the two-byte algorithm label in both the key and the
// signature.
constexpr int kIdBytes = 8;

struct Key
{
    QByteArray id;
    QByteArray key;
};

// The lines of a minisign file, without their line ends; comment lines start with their label.
QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> out;
    // Blank lines are dropped, so the indices in verify count non-blank lines only; chopping a
    // trailing '\r' also accepts files with CRLF line ends.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

QByteArray decode(const QByteArray& base64)
{
    // Any invalid character yields an empty result, which the size checks that follow then refuse.
    const auto result = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? result.decoded : QByteArray();
}

bool parseKey(const QString& text, Key* key)
{
    QByteArray line;
    // The last non-comment line wins, so both a whole key file and a bare base64 line work; with
    // only comments, line stays empty and fails the size check.
    for (const QByteArray& l : lines(text.toUtf8()))
        if (!l.startsWith("untrusted comment:"))
            line = l;
    const QByteArray raw = decode(line);
    // 2 + 8 + crypto_sign_PUBLICKEYBYTES (32) = 42 bytes; the key's label must be "Ed" even for
    // "ED" signatures.
    if (raw.size() != 2 + kIdBytes + int(crypto_sign_PUBLICKEYBYTES) || !raw.startsWith("Ed"))
        return false;
    key->id = raw.mid(2, kIdBytes);
    key->key = raw.mid(2 + kIdBytes);
    return true;
}

bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

bool check(const CryptoFunctions& sodium, const QByteArray& signature, const QByteArray& message, const Key& key)
{
    return sodium.signVerifyDetached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     quint64(message.size()),
                                     reinterpret_cast<const unsigned char*>(key.key.constData())) == 0;
}

} // namespace

bool isKey(const QString& publicKey)
{
    Key key;
    return parseKey(publicKey, &key);
}

bool verify(const QByteArray& message, const QByteArray& signatureFile, const QString& publicKey, QString* why)
{
    const CryptoFunctions* sodium = nullptr;
    try {
        sodium = &Crypto::functions();
    } catch (const StoreError& e) {
        return fail(why, e.message());
    }
    Key key;
    if (!parseKey(publicKey, &key))
        return fail(why, QStringLiteral("no usable public key"));
    const QList<QByteArray> l = lines(signatureFile);
    // untrusted comment, signature, trusted comment, global signature
    if (l.size() < 4 || !l[0].startsWith("untrusted comment:") || !l[2].startsWith("trusted comment: "))
        return fail(why, QStringLiteral("not a minisign signature"));
    const QByteArray sig = decode(l[1]);
    // 2 + 8 + crypto_sign_BYTES (64) = 74 bytes.
    if (sig.size() != 2 + kIdBytes + int(crypto_sign_BYTES))
        return fail(why, QStringLiteral("not a minisign signature"));
    const QByteArray algorithm = sig.left(2);
    if (sig.mid(2, kIdBytes) != key.id)
        return fail(why, QStringLiteral("signed with another key"));
    const QByteArray signature = sig.mid(2 + kIdBytes);
    QByteArray signedBytes;
    if (algorithm == "Ed") {
        signedBytes = message;
    } else if (algorithm == "ED") {
        // With "ED", the message is hashed to a 64-byte unkeyed BLAKE2b digest (nullptr, 0), and
        // that digest is what was signed.
        signedBytes.resize(crypto_generichash_BYTES_MAX);
        sodium->genericHash(reinterpret_cast<unsigned char*>(signedBytes.data()), size_t(signedBytes.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                            nullptr, 0);
    } else {
        return fail(why, QStringLiteral("unknown signature algorithm"));
    }
    if (!check(*sodium, signature, signedBytes, key))
        return fail(why, QStringLiteral("the signature does not match"));
    // The trusted comment is signed too, together with the signature.
    const QByteArray global = decode(l[3]);
    // The global signature covers the 64-byte signature followed by the trusted comment's text
    // after its label, exactly as the line stands.
    if (global.size() != int(crypto_sign_BYTES) ||
        !check(*sodium, global, signature + l[2].mid(int(qstrlen("trusted comment: "))), key))
        return fail(why, QStringLiteral("the trusted comment's signature does not match"));
    return true;
}

} // namespace Minisign
