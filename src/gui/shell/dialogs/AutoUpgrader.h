#pragma once
// TauAutoUpgrader: the upgrader the main window carries (au1). It checks the vendor's signed
// information file in the background and speaks only when its messages are switched on: the quiet
// check at start-up lets through the question before upgrading alone, the manual check everything.
// The manual check shows a progress window that can cancel it once it takes a moment. What the
// quiet check has to say waits until the owner is shown and nothing modal is open over it (an
// editor, a dialog, a long query's progress), so it never hides under the splash or interrupts the
// user's input. An accepted upgrade downloads behind a progress window that can cancel it, puts
// the files in place and restarts the program.
#include "online/Upgrader.h"

#include "QuilletConfig.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

class QThread;
class QWidget;

class TauAutoUpgrader : public QObject
{
    Q_OBJECT
public:
    // What the upgrader may tell the user. The first seven are the upgrader's classic kinds; the
    // last three are the refusals of this upgrader, which checks what it installs.
    enum Message {
        mAskUpgrade = 0x1,
        mConnLost = 0x2,
        mHostUnreachable = 0x4,
        mLostFile = 0x8,
        mNoInfoFile = 0x10,
        mNoUpdateAvailable = 0x20,
        mPasswordRequest = 0x40,
        mRefused = 0x80,
        mNoKey = 0x100,
        mSystemManaged = 0x200,
    };
    Q_DECLARE_FLAGS(Messages, Message)
    static constexpr Messages allMessages() { return Messages(0x3ff); }
    enum VersionControlKind { byNumber };

    // owner: the window the messages and the progress belong to.
    explicit TauAutoUpgrader(QWidget* owner);
    ~TauAutoUpgrader() override;

    // The information file on the vendor's server (its signature: the same + ".minisig").
    QString InfoFileURL = QStringLiteral("/myup/myupwz.inf");
    VersionControlKind VersionControl = byNumber;
    QString VersionNumber = QStringLiteral(QUILLET_UPGRADE_VERSION);
    QString VersionDate = QStringLiteral(QUILLET_UPGRADE_DATE);
    bool VersionDateAutoSet = true;
    Messages ShowMessages = allMessages();
    // The vendor's public key (defaultPublicKey() when made).
    QString PublicKey;
    // The key every new upgrader starts with: the build setting QUILLET_UPDATE_PUBLIC_KEY.
    static QString& defaultPublicKey();
    // The package manager's list of this program's files (see SelfUpgrade::Settings).
    QString PackageList;

    // Checks in the background; with an update and JustCheckIsUpdateAvailable false, asks (when
    // mAskUpgrade is on), downloads, installs and restarts. A check already under way is left to
    // finish and this call does nothing.
    void CheckUpdate(bool JustCheckIsUpdateAvailable);
    // Whether a check or an upgrade is under way, or a result waits to be told.
    bool busy() const { return m_thread != nullptr || m_upgrading || m_manual || m_pending != nullptr; }
    // A download that receives nothing for this long fails as stalled (milliseconds).
    int StallMs = 30000;

signals:
    // The check (and what followed it) has ended with outcome.
    void finished(SelfUpgrade::Outcome outcome);

private:
    SelfUpgrade::Settings settings() const;
    void checked(const SelfUpgrade::Result& result, bool justCheck);
    // Hands a quiet check's result to checked() once the owner can be spoken to.
    void deliverWhenFree();
    SelfUpgrade::Outcome upgrade(const SelfUpgrade::Info& info);
    // The message of outcome, when its kind is switched on or force is set.
    void tell(const SelfUpgrade::Result& result, bool force);
    void say(bool force, Message kind, const QString& text);

    QPointer<QWidget> m_owner;
    QThread* m_thread = nullptr;
    std::atomic_bool m_stop{false};
    bool m_upgrading = false;
    bool m_manual = false;
    // A quiet check's result waiting for the owner to be free, and whether it was a mere check.
    std::unique_ptr<SelfUpgrade::Result> m_pending;
    bool m_pendingJustCheck = false;
    bool m_askedAttention = false; // for the result waiting now
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TauAutoUpgrader::Messages)
