/*
 * Keeps the database key and seals site passwords with it. Keys are looked up once per run, first
 * in the desktop secret store and then in the key file, and cached in a function-local list.
 * keptKeys fills that list, and forgetKey wipes and clears it. keepKey and makeKey first copy
 * every cached key beside the key file, then store the new key and make it the only cached one.
 * seal and open use XChaCha20-Poly1305 with a random nonce and the prefix as additional data,
 * stored as base64 text. Setting QUILLET_SECRET_STORE to "off" makes every secret-store step
 * answer that there is no store.
 */
#include "core/store/Secrets.h"

#include "core/modules/crypto/Crypto.h"
#include "core/store/StoreError.h"
#include "core/util/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Secrets {

namespace {
// A sealed value's bytes are the nonce followed by the ciphertext and its tag: 24 + message + 16
// bytes.
constexpr int kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Service and account name the secret-store entry; a key stored under other names would not be
// found.
const QString kService = QStringLiteral("Quillet");
const QString kAccount = QStringLiteral("database-key");
// How long the secret store may take to answer before the key file is used. Without a store the
// answer comes at once; a store that asks the user to unlock it is given time for that.
constexpr int kSecretStoreWaitMs = 60000;

// An empty cache means that nothing has been loaded, so keptKeys tries again on each call for as
// long as nothing is found.
QList<KeptKey>& loaded()
{
    static QList<KeptKey> keys;
    return keys;
}

bool secretStoreWanted()
{
    // Any value except exactly "off", including no value at all, keeps the store in use.
    return qEnvironmentVariable("QUILLET_SECRET_STORE") != QLatin1String("off");
}

enum class StoreAnswer { Found, NotFound, NoStore };

StoreAnswer readFromSecretStore(QByteArray& key)
{
    if (!secretStoreWanted())
        return StoreAnswer::NoStore;
    QString text;
    switch (Crypto::functions().readSecret(kService, kAccount, kSecretStoreWaitMs, &text)) {
    case CryptoFunctions::NoSecretStore:
        return StoreAnswer::NoStore;
    case CryptoFunctions::SecretNotFound:
        return StoreAnswer::NotFound;
    case CryptoFunctions::SecretFound:
        break;
    }
    key = QByteArray::fromBase64(text.toLatin1());
    // A stored secret that does not decode to 32 bytes counts as NotFound, so loadKeys may then
    // write the key file's key over it.
    return key.size() == kKeyBytes ? StoreAnswer::Found : StoreAnswer::NotFound;
}

bool writeToSecretStore(const QByteArray& key)
{
    if (!secretStoreWanted())
        return false;
    return Crypto::functions().writeSecret(kService, kAccount, QString::fromLatin1(key.toBase64()), kSecretStoreWaitMs);
}

// The key in a key file; none when there is no such file or it holds no key. A file that is there
// but cannot be read raises: its key may be the one the passwords need.
std::optional<QByteArray> readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("无法读取密钥文件 %1（%2）。网站密码要用它才能打开：请检查这个文件的权限，"
                                        "它应当只允许你自己读写（chmod 600）。")
                             .arg(path, file.errorString()));
    // trimmed drops the newline that writeKeyFile appends.
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    if (key.size() != kKeyBytes)
        return std::nullopt;
    return key;
}

void writeKeyFile(const QString& path, const QByteArray& key)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // The folder is limited to its owner before the key is written into it.
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves the old key file as it was.
    QSaveFile file(info.absoluteFilePath());
    const auto fail = [&] {
        return StoreError(QStringLiteral("无法写入密钥文件 %1（%2）。请检查这个文件夹的权限和磁盘空间。")
                              .arg(info.absoluteFilePath(), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toBase64() + '\n');
    if (!file.commit())
        throw fail();
}

QList<KeptKey> loadKeys()
{
    Crypto::functions();
    QList<KeptKey> keys;
    QByteArray stored;
    const StoreAnswer answer = readFromSecretStore(stored);
    if (answer == StoreAnswer::Found)
        keys << KeptKey{stored, QStringLiteral("secret-service")};
    // A key file: where no secret store answers, or brought from another machine. Where a secret
    // store answers and holds no key, the key moves there.
    if (const std::optional<QByteArray> fromFile = readKeyFile(keyFilePath())) {
        // When the store answers but holds no key, the file's key is written there, the file is
        // removed, and the key is listed as secret-service. When the store holds a different key,
        // both keys are kept with the store's first; a file key equal to the store's key is not
        // listed twice.
        if (answer == StoreAnswer::NotFound && writeToSecretStore(*fromFile)) {
            QFile::remove(keyFilePath());
            keys << KeptKey{*fromFile, QStringLiteral("secret-service")};
        } else if (keys.isEmpty() || keys.first().key != *fromFile) {
            keys << KeptKey{*fromFile, keyFilePath()};
        }
    }
    return keys;
}

} // namespace

QString undecryptable()
{
    return QStringLiteral("（无法解密）");
}

QList<KeptKey> keptKeys()
{
    // Returns a copy of the cache.
    if (loaded().isEmpty())
        loaded() = loadKeys();
    return loaded();
}

KeptKey makeKey()
{
    QByteArray fresh(kKeyBytes, Qt::Uninitialized);
    Crypto::functions().randomBytes(fresh.data(), size_t(fresh.size()));
    const KeptKey made = keepKey(fresh);
    // After keepKey returns, the bytes of fresh are wiped.
    Crypto::functions().memzero(fresh.data(), size_t(fresh.size()));
    return made;
}

KeptKey keepKey(const QByteArray& key)
{
    Crypto::functions();
    const QList<KeptKey> before = keptKeys();
    // What is replaced is kept beside the key file, readable by the user alone.
    for (const KeptKey& old : before)
        writeKeyFile(keyFilePath() + QStringLiteral(".replaced-") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         (old.place == keyFilePath() ? QStringLiteral("-file") : QStringLiteral("-store")),
                     old.key);
    KeptKey made;
    made.key = key;
    QByteArray unused;
    // The read only tells whether a store answers. The store is preferred, and the key file is
    // used when no store answers or the write fails.
    if (readFromSecretStore(unused) != StoreAnswer::NoStore && writeToSecretStore(made.key)) {
        made.place = QStringLiteral("secret-service");
        // A key file left from before would be taken for the key again.
        QFile::remove(keyFilePath());
    } else {
        writeKeyFile(keyFilePath(), made.key);
        made.place = keyFilePath();
    }
    // The old cached keys are wiped first, then the cache holds only the new key, so key() returns
    // it without another lookup.
    forgetKey();
    loaded() = {made};
    return made;
}

QByteArray key()
{
    const QList<KeptKey> keys = keptKeys();
    return keys.isEmpty() ? makeKey().key : keys.first().key;
}

QString keyPlace()
{
    const QList<KeptKey> keys = keptKeys();
    if (!keys.isEmpty())
        return keys.first().place;
    QByteArray unused;
    // When nothing is kept, this reports where makeKey would put a key, without making one.
    return readFromSecretStore(unused) == StoreAnswer::NoStore ? keyFilePath() : QStringLiteral("secret-service");
}

QString keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillet/quillet.key");
}

void forgetKey()
{
    // Each key's bytes are wiped before the list is cleared, so they do not linger in memory.
    for (KeptKey& k : loaded())
        Crypto::functions().memzero(k.key.data(), size_t(k.key.size()));
    loaded().clear();
}

bool isSealed(const QString& stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

QString seal(const QString& clear, const QByteArray& key)
{
    const CryptoFunctions& sodium = Crypto::functions();
    const QByteArray message = clear.toUtf8();
    // A password of 5 UTF-8 bytes gives 24 + 5 + 16 = 45 bytes, which is 60 base64 characters, or
    // 64 with the prefix. Fifty characters of at most 4 bytes each give at most 240 bytes, which
    // is 324 characters with the prefix.
    QByteArray out(kNonceBytes + message.size() + kTagBytes, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    sodium.randomBytes(nonce, kNonceBytes);
    unsigned long long written = 0;
    // The prefix is bound as additional data, so the tag covers it too, and open must pass the
    // same prefix.
    sodium.aeadEncrypt(nonce + kNonceBytes, &written, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()), reinterpret_cast<const unsigned char*>(kPrefix), sizeof(kPrefix) - 1,
                       nullptr, nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> open(const QString& sealed, const QByteArray& key)
{
    const CryptoFunctions& sodium = Crypto::functions();
    if (!isSealed(sealed) || key.size() != kKeyBytes)
        return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(int(sizeof(kPrefix) - 1)).toLatin1());
    // Anything shorter than a nonce plus a tag cannot be a sealed value; this also keeps the
    // message size from going negative.
    if (raw.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    QByteArray message(raw.size() - kNonceBytes - kTagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    // A wrong key or altered bytes make the decryption fail, which gives nullopt.
    if (sodium.aeadDecrypt(reinterpret_cast<unsigned char*>(message.data()), &length, nullptr, nonce + kNonceBytes,
                           size_t(raw.size() - kNonceBytes), reinterpret_cast<const unsigned char*>(kPrefix),
                           sizeof(kPrefix) - 1, nonce, reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    // The buffer is trimmed to the length the decryption reports.
    message.resize(qsizetype(length));
    return QString::fromUtf8(message);
}

QString checkValue(const QByteArray& key)
{
    const CryptoFunctions& sodium = Crypto::functions();
    static const QByteArray kContext = "Quillet database key check";
    // The fixed context is hashed with the key into 32 bytes, 44 base64 characters. The same key
    // always gives the same value, so comparing it with the stored value tells whether a key fits.
    unsigned char hash[32];
    sodium.genericHash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(kContext.constData()),
                       size_t(kContext.size()), reinterpret_cast<const unsigned char*>(key.constData()),
                       size_t(key.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toBase64());
}

} // namespace Secrets
