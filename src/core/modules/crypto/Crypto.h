#pragma once
// Cryptography and the desktop's secret store as the crypto module (this folder) gives them:
// libsodium, and QtKeychain with its D-Bus, are loaded the first time a password is sealed or
// opened, a key is looked for, or a release's signature is checked. This header is all the two
// share; the sizes come from libsodium's header.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <sodium.h>

// libsodium's own calls, as libsodium declares them, and the secret store's.
struct CryptoFunctions
{
    int (*init)();
    void (*randomBytes)(void* buffer, size_t size);
    void (*memzero)(void* buffer, size_t size);
    int (*aeadEncrypt)(unsigned char* c, unsigned long long* clen, const unsigned char* m, unsigned long long mlen,
                       const unsigned char* ad, unsigned long long adlen, const unsigned char* nsec,
                       const unsigned char* npub, const unsigned char* k);
    int (*aeadDecrypt)(unsigned char* m, unsigned long long* mlen, unsigned char* nsec, const unsigned char* c,
                       unsigned long long clen, const unsigned char* ad, unsigned long long adlen,
                       const unsigned char* npub, const unsigned char* k);
    int (*genericHash)(unsigned char* out, size_t outlen, const unsigned char* in, unsigned long long inlen,
                       const unsigned char* key, size_t keylen);
    int (*signVerifyDetached)(const unsigned char* sig, const unsigned char* m, unsigned long long mlen,
                              const unsigned char* pk);
    int (*pwhash)(unsigned char* out, unsigned long long outlen, const char* passwd, unsigned long long passwdlen,
                  const unsigned char* salt, unsigned long long opslimit, size_t memlimit, int alg);
    int (*secretboxEasy)(unsigned char* c, const unsigned char* m, unsigned long long mlen, const unsigned char* n,
                         const unsigned char* k);
    int (*secretboxOpenEasy)(unsigned char* m, const unsigned char* c, unsigned long long clen,
                             const unsigned char* n, const unsigned char* k);

    enum SecretAnswer { SecretFound, SecretNotFound, NoSecretStore };
    // The secret of account under service, waiting at most waitMs for the store (the windows keep
    // painting meanwhile but take no input); NoSecretStore when none answers or it fails.
    SecretAnswer (*readSecret)(const QString& service, const QString& account, int waitMs, QString* secret);
    // Keeps secret there; false when no store answers or it refuses.
    bool (*writeSecret)(const QString& service, const QString& account, const QString& secret, int waitMs);
};

// The module's one entry: its functions.
extern "C" using GetCryptoFunctions = const CryptoFunctions * (*)();
#define QUILLET_CRYPTO_ENTRY "quillet_crypto_functions"

namespace Crypto {

// The crypto module's functions, loaded the first time and started (sodium_init); a StoreError
// saying so in Chinese when it cannot be loaded or started.
const CryptoFunctions& functions();

} // namespace Crypto
