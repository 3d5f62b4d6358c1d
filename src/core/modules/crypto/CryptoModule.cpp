// The crypto module: libsodium's calls and the desktop's secret store (QtKeychain), in a library of
// their own that the program loads the first time it needs them.
#include "core/modules/crypto/Crypto.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job to its end, or gives up after waitMs. False when it did not answer.
bool runJob(QKeychain::Job& job, int waitMs)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    job.start();
    // The windows keep painting meanwhile, but take no clicks or keys: nothing starts halfway.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

CryptoFunctions::SecretAnswer readSecret(const QString& service, const QString& account, int waitMs, QString* secret)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    if (!runJob(job, waitMs))
        return CryptoFunctions::NoSecretStore;
    if (job.error() == QKeychain::EntryNotFound)
        return CryptoFunctions::SecretNotFound;
    if (job.error() != QKeychain::NoError)
        return CryptoFunctions::NoSecretStore;
    *secret = job.textData();
    return CryptoFunctions::SecretFound;
}

bool writeSecret(const QString& service, const QString& account, const QString& secret, int waitMs)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setTextData(secret);
    return runJob(job, waitMs) && job.error() == QKeychain::NoError;
}

const CryptoFunctions kFunctions = {
    sodium_init,
    randombytes_buf,
    sodium_memzero,
    crypto_aead_xchacha20poly1305_ietf_encrypt,
    crypto_aead_xchacha20poly1305_ietf_decrypt,
    crypto_generichash,
    crypto_sign_verify_detached,
    crypto_pwhash,
    crypto_secretbox_easy,
    crypto_secretbox_open_easy,
    readSecret,
    writeSecret,
};

} // namespace

extern "C" Q_DECL_EXPORT const CryptoFunctions* quillet_crypto_functions()
{
    return &kFunctions;
}
