// The crypto module: libsodium's calls and the desktop's secret store (QtKeychain), in a library of
// their own that the program loads the first time it needs them.
#include "core/modules/crypto/Crypto.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// What a keychain job answered, shared between the thread that asked and the keychain's thread.
// The asker may stop waiting before the answer comes; the answer then finds no one to wake.
struct Answer
{
    QMutex lock;
    QEventLoop* waiter = nullptr; // the asker's wait, while it waits
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

// The one thread every keychain job lives on, for as long as the program runs. QtKeychain hands its
// jobs to an object of its own that lives on the thread that first used it and serves them through
// that thread's event loop: a job made, waited for and freed on any other thread would still be
// served there after it was freed. Here each job is made, run and freed on this thread alone, by its
// event loop, whichever thread asked.
class KeychainThread
{
public:
    static KeychainThread& instance()
    {
        static KeychainThread* one = [] {
            auto* made = new KeychainThread;
            // Ended with the application: a job still waiting for a store that never answers is
            // left to the process's end.
            qAddPostRoutine([] {
                one->m_thread.quit();
                one->m_thread.wait(2000);
            });
            return made;
        }();
        return *one;
    }

    // Runs make on the keychain thread: it makes the job, which is started there and freed there
    // once it has finished. Waits at most waitMs for its answer; the windows keep painting meanwhile
    // but take no clicks or keys, so that nothing starts halfway.
    std::shared_ptr<Answer> run(std::function<QKeychain::Job*()> make, int waitMs)
    {
        auto answer = std::make_shared<Answer>();
        QEventLoop wait;
        {
            QMutexLocker locked(&answer->lock);
            answer->waiter = &wait;
        }
        QMetaObject::invokeMethod(
            &m_home,
            [answer, make = std::move(make)] {
                QKeychain::Job* job = make();
                job->setAutoDelete(true);
                QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* finished) {
                    QMutexLocker locked(&answer->lock);
                    answer->done = true;
                    answer->error = finished->error();
                    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                        answer->text = read->textData();
                    if (answer->waiter)
                        QMetaObject::invokeMethod(answer->waiter, &QEventLoop::quit, Qt::QueuedConnection);
                });
                job->start();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        // From here on the answer wakes no one: a quit already sent to this wait goes with it.
        QMutexLocker locked(&answer->lock);
        answer->waiter = nullptr;
        return answer;
    }

private:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_home.moveToThread(&m_thread);
        m_thread.start();
    }

    QThread m_thread;
    QObject m_home; // lives on m_thread: the jobs are made in its context
};

CryptoFunctions::SecretAnswer readSecret(const QString& service, const QString& account, int waitMs, QString* secret)
{
    const auto answer = KeychainThread::instance().run(
        [service, account] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        waitMs);
    QMutexLocker locked(&answer->lock);
    if (!answer->done)
        return CryptoFunctions::NoSecretStore;
    if (answer->error == QKeychain::EntryNotFound)
        return CryptoFunctions::SecretNotFound;
    if (answer->error != QKeychain::NoError)
        return CryptoFunctions::NoSecretStore;
    *secret = answer->text;
    return CryptoFunctions::SecretFound;
}

bool writeSecret(const QString& service, const QString& account, const QString& secret, int waitMs)
{
    const auto answer = KeychainThread::instance().run(
        [service, account, secret] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            job->setTextData(secret);
            return job;
        },
        waitMs);
    QMutexLocker locked(&answer->lock);
    return answer->done && answer->error == QKeychain::NoError;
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
