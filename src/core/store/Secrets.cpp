#include "core/store/Secrets.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>
#include <sodium.h>

namespace Secrets {

namespace {
constexpr int kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
const QString kService = QStringLiteral("Quillet");
const QString kAccount = QStringLiteral("database-key");
// How long the secret store may take to answer before the key file is used. Without a store the
// answer comes at once; a store that asks the user to unlock it is given time for that.
constexpr int kSecretStoreWaitMs = 60000;

struct Loaded
{
    QByteArray key;
    QString place;
};
std::optional<Loaded>& loaded()
{
    static std::optional<Loaded> k;
    return k;
}

void initSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}

bool secretStoreWanted()
{
    return qEnvironmentVariable("QUILLET_SECRET_STORE") != QLatin1String("off");
}

// Runs a keychain job to its end, or gives up after kSecretStoreWaitMs. False when it did not answer.
bool runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kSecretStoreWaitMs, &loop, &QEventLoop::quit);
    job.start();
    // The windows keep painting meanwhile, but take no clicks or keys: nothing starts halfway.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

enum class StoreAnswer { Found, NotFound, NoStore };

StoreAnswer readFromSecretStore(QByteArray& key)
{
    if (!secretStoreWanted())
        return StoreAnswer::NoStore;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(kAccount);
    if (!runJob(job))
        return StoreAnswer::NoStore;
    if (job.error() == QKeychain::EntryNotFound)
        return StoreAnswer::NotFound;
    if (job.error() != QKeychain::NoError)
        return StoreAnswer::NoStore;
    key = QByteArray::fromBase64(job.textData().toLatin1());
    return key.size() == kKeyBytes ? StoreAnswer::Found : StoreAnswer::NotFound;
}

bool writeToSecretStore(const QByteArray& key)
{
    if (!secretStoreWanted())
        return false;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(kAccount);
    job.setTextData(QString::fromLatin1(key.toBase64()));
    return runJob(job) && job.error() == QKeychain::NoError;
}

std::optional<QByteArray> readKeyFile()
{
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    if (key.size() != kKeyBytes)
        return std::nullopt;
    return key;
}

void writeKeyFile(const QByteArray& key)
{
    const QFileInfo info(keyFilePath());
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write the key file: " + file.errorString()).toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toBase64() + '\n');
    if (!file.commit())
        throw std::runtime_error(("cannot write the key file: " + file.errorString()).toStdString());
}

Loaded loadKey()
{
    initSodium();
    QByteArray key;
    const StoreAnswer answer = readFromSecretStore(key);
    if (answer == StoreAnswer::Found)
        return {key, QStringLiteral("secret-service")};
    // A key file: where no secret store answers, or brought from another machine. Where a secret
    // store answers, the key moves there.
    if (const std::optional<QByteArray> fromFile = readKeyFile()) {
        if (answer == StoreAnswer::NotFound && writeToSecretStore(*fromFile)) {
            QFile::remove(keyFilePath());
            return {*fromFile, QStringLiteral("secret-service")};
        }
        return {*fromFile, keyFilePath()};
    }
    key.resize(kKeyBytes);
    randombytes_buf(key.data(), size_t(key.size()));
    if (answer == StoreAnswer::NotFound && writeToSecretStore(key))
        return {key, QStringLiteral("secret-service")};
    writeKeyFile(key);
    return {key, keyFilePath()};
}

} // namespace

QString undecryptable()
{
    return QStringLiteral("（无法解密）");
}

QByteArray key()
{
    if (!loaded())
        loaded() = loadKey();
    return loaded()->key;
}

QString keyPlace()
{
    key();
    return loaded()->place;
}

QString keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillet/quillet.key");
}

void forgetKey()
{
    if (loaded())
        sodium_memzero(loaded()->key.data(), size_t(loaded()->key.size()));
    loaded().reset();
}

bool isSealed(const QString& stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

QString seal(const QString& clear, const QByteArray& key)
{
    initSodium();
    const QByteArray message = clear.toUtf8();
    QByteArray out(kNonceBytes + message.size() + kTagBytes, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &written, reinterpret_cast<const unsigned char*>(message.constData()),
        size_t(message.size()), reinterpret_cast<const unsigned char*>(kPrefix), sizeof(kPrefix) - 1, nullptr, nonce,
        reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> open(const QString& sealed, const QByteArray& key)
{
    initSodium();
    if (!isSealed(sealed) || key.size() != kKeyBytes)
        return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(int(sizeof(kPrefix) - 1)).toLatin1());
    if (raw.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    QByteArray message(raw.size() - kNonceBytes - kTagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(message.data()), &length, nullptr,
                                                   nonce + kNonceBytes, size_t(raw.size() - kNonceBytes),
                                                   reinterpret_cast<const unsigned char*>(kPrefix), sizeof(kPrefix) - 1,
                                                   nonce, reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    message.resize(qsizetype(length));
    return QString::fromUtf8(message);
}

QString checkValue(const QByteArray& key)
{
    initSodium();
    static const QByteArray kContext = "Quillet database key check";
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(kContext.constData()),
                       size_t(kContext.size()), reinterpret_cast<const unsigned char*>(key.constData()),
                       size_t(key.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toBase64());
}

} // namespace Secrets
