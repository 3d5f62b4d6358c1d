// The upgrader's dialogs: the question, the progress of the download and the messages.
#include "gui/shell/dialogs/AutoUpgrader.h"

#include "core/util/mylib.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/Attention.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/Restart.h"
#include "online/VendorServer.h"

#include "QuilletConfig.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {
const QString kCaption = QStringLiteral("软件升级");
// How often a waiting result looks again whether the owner is free.
constexpr int kRetryMs = 250;
} // namespace

// PublicKey and PackageList are taken once here, so a later change to defaultPublicKey() reaches
// only upgraders made after it, and PackageList starts from whatever a default
// SelfUpgrade::Settings holds.
TauAutoUpgrader::TauAutoUpgrader(QWidget* owner)
    : QObject(owner)
    , PublicKey(defaultPublicKey())
    , PackageList(SelfUpgrade::Settings().packageList)
    , m_owner(owner)
{}

QString& TauAutoUpgrader::defaultPublicKey()
{
    // A function-local static is built on the first call only; callers get a reference, so a
    // change made through it becomes the start key of every upgrader constructed afterwards.
    static QString key = QStringLiteral(QUILLET_UPDATE_PUBLIC_KEY);
    return key;
}

TauAutoUpgrader::~TauAutoUpgrader()
{
    // Only the quiet check owns a thread; a manual check runs inside LongTask and leaves m_thread
    // null.
    if (m_thread) {
        // A check under way is aborted: closing never waits for the server.
        m_stop = true;
        // The thread is waited for before it is deleted, because Qt aborts when a QThread is
        // destroyed while it is still running.
        m_thread->wait();
        delete m_thread;
    }
}

SelfUpgrade::Settings TauAutoUpgrader::settings() const
{
    // Built afresh on each call, so a change to the public fields (InfoFileURL, StallMs and so on)
    // after construction reaches the next check; fields not set here, such as limits, keep
    // whatever Settings starts with.
    SelfUpgrade::Settings s;
    s.infoUrl = VendorServer::url(InfoFileURL);
    s.versionNumber = VersionNumber;
    s.publicKey = PublicKey;
    s.folder = Tmylib::getpath();
    s.packageList = PackageList;
    s.stallMs = StallMs;
    return s;
}

void TauAutoUpgrader::CheckUpdate(bool JustCheckIsUpdateAvailable)
{
    // quiet holds when ShowMessages has no flag but mAskUpgrade: allMessages() (0x3ff) masks to
    // 0x3fe, so the check is manual and visible; exactly mAskUpgrade masks to 0, so it runs in the
    // background.
    const bool quiet = !(ShowMessages & ~Messages(mAskUpgrade));
    // m_manual and m_upgrading are left alone, so a manual check or an upgrade already running
    // still makes busy() return below.
    if (!quiet && !m_manual && !m_upgrading && (m_thread || m_pending)) {
        // The user asks while the quiet check is still under way (a slow server) or waits to speak:
        // theirs replaces it, so that the button is never silently ignored.
        if (m_thread) {
            m_stop = true;
            m_thread->wait(); // its request is aborted at once; its end handler deletes it
            m_thread = nullptr;
        }
        m_pending.reset();
    }
    if (busy())
        return;
    // Reset after a replaced quiet check set it; otherwise the new check would see itself
    // cancelled at once.
    m_stop = false;
    const SelfUpgrade::Settings s = settings();
    if (!quiet) {
        // Asked for by the user: the check can be seen and stopped.
        m_manual = true;
        // Deferred to the event loop, so CheckUpdate returns before the progress window opens; s
        // and the flag are copied into the lambda.
        QTimer::singleShot(0, this, [this, s, JustCheckIsUpdateAvailable] {
            SelfUpgrade::Result result;
            const LongTask::Outcome ran = LongTask::runStoppable(
                m_owner, QStringLiteral("正在检查新版本……"), [&](const LongTask::Work& work) {
                    result = SelfUpgrade::check(s, &work.cancel());
                    // m_stop is only set by the destructor or a replacing call; marking the result
                    // Cancelled makes the work return false, as when the user stops it.
                    if (m_stop)
                        result.outcome = SelfUpgrade::Outcome::Cancelled;
                    return result.outcome != SelfUpgrade::Outcome::Cancelled;
                });
            // Cleared before checked(), so busy() no longer counts this check when finished() is
            // emitted; checked() may set m_upgrading itself.
            m_manual = false;
            if (ran == LongTask::Outcome::Stopped) {
                emit finished(SelfUpgrade::Outcome::Cancelled);
                return;
            }
            checked(result, JustCheckIsUpdateAvailable);
        });
        return;
    }
    // Shared by the worker, which writes it, and the finished handler, which reads it, so it lives
    // until the later of the two lets go.
    auto result = std::make_shared<SelfUpgrade::Result>();
    // m_stop serves as the cancel flag, which lets the destructor or a user's own check abort the
    // request.
    QThread* thread = QThread::create([this, s, result] { *result = SelfUpgrade::check(s, &m_stop); });
    thread->setParent(this);
    m_thread = thread;
    // Queued, so the handler runs on this object's thread although finished is emitted from the
    // worker thread.
    connect(
        thread, &QThread::finished, this,
        [this, thread, result, JustCheckIsUpdateAvailable] {
            // finished can arrive before the thread has fully returned; waiting first makes
            // deleteLater safe.
            thread->wait();
            thread->deleteLater();
            if (thread != m_thread)
                return; // given up for the user's own check
            m_thread = nullptr;
            // Held in m_pending so busy() stays true until the result has been told, keeping
            // another check out meanwhile.
            m_pending = std::make_unique<SelfUpgrade::Result>(*result);
            m_pendingJustCheck = JustCheckIsUpdateAvailable;
            deliverWhenFree();
        },
        Qt::QueuedConnection);
    m_thread->start();
}

void TauAutoUpgrader::deliverWhenFree()
{
    // Returns when nothing waits, for instance when a user's check reset m_pending while a retry
    // timer was still queued.
    if (!m_pending)
        return;
    // Nothing to say needs no free owner; a question waits for the user, asking for their attention
    // while they are in another program.
    const bool update = m_pending->outcome == SelfUpgrade::Outcome::Update;
    // With ShowMessages exactly mAskUpgrade and no update there is nothing to show, so the result
    // is handed on at once without waiting for the owner.
    const bool speaks = update || ShowMessages != Messages(mAskUpgrade);
    const QString summary = update ? QStringLiteral("发现新版本 V%1").arg(m_pending->info.version) : kCaption;
    // Tried again every kRetryMs (250 ms) until Attention::ready accepts; m_askedAttention is
    // handed to it with the summary and the click hint.
    if (speaks && !Attention::ready(m_owner, summary, QStringLiteral("点击这里回到 Quillet 查看。"), m_askedAttention)) {
        QTimer::singleShot(kRetryMs, this, &TauAutoUpgrader::deliverWhenFree);
        return;
    }
    // Reset so the next waiting result starts without a request for attention recorded.
    m_askedAttention = false;
    // Moved out of m_pending before checked(), so busy() is already false when finished() is
    // emitted.
    const std::unique_ptr<SelfUpgrade::Result> result = std::move(m_pending);
    checked(*result, m_pendingJustCheck);
}

void TauAutoUpgrader::say(bool force, Message kind, const QString& text)
{
    // force overrides the ShowMessages switch; it is used when the user started the step that
    // failed.
    if (!force && !ShowMessages.testFlag(kind))
        return;
    MsgBox::show({m_owner, kCaption, text, kind == mNoUpdateAvailable ? QMessageBox::Information : QMessageBox::Warning,
                  QMessageBox::Ok});
}

void TauAutoUpgrader::checked(const SelfUpgrade::Result& result, bool justCheck)
{
    using O = SelfUpgrade::Outcome;
    SelfUpgrade::Outcome outcome = result.outcome;
    switch (outcome) {
    // With mAskUpgrade on: justCheck shows only Ok and ends Cancelled, No ends Cancelled, Yes
    // upgrades. With it off, justCheck keeps outcome Update, otherwise the upgrade starts without
    // asking.
    case O::Update: {
        if (ShowMessages.testFlag(mAskUpgrade)) {
            QString text = QStringLiteral("发现新版本 V%1（%2），你现在使用的是 V%3。")
                               .arg(result.info.version, result.info.date, VersionNumber);
            if (!result.info.note.isEmpty())
                text += QStringLiteral("\n\n") + result.info.note;
            text += justCheck ? QString() : QStringLiteral("\n\n现在下载并安装吗？安装完成后程序会自动重新启动。");
            const auto answer = MsgBox::show(
                {m_owner, kCaption, text, QMessageBox::Question,
                 justCheck ? QMessageBox::StandardButtons(QMessageBox::Ok) : QMessageBox::Yes | QMessageBox::No});
            if (justCheck || answer != QMessageBox::Yes) {
                outcome = O::Cancelled;
                break;
            }
        } else if (justCheck) {
            break;
        }
        outcome = upgrade(result.info);
        break;
    }
    default:
        // Not forced, so each other outcome is shown only when its kind is switched on in
        // ShowMessages.
        tell(result, false);
        break;
    }
    // Emitted once for every result that reaches checked(), whichever branch the switch took.
    emit finished(outcome);
}

void TauAutoUpgrader::tell(const SelfUpgrade::Result& result, bool force)
{
    using O = SelfUpgrade::Outcome;
    const O outcome = result.outcome;
    // The information file's own troubles are told as such: nothing was being downloaded yet.
    if (result.infoFile && outcome == O::Stalled) {
        say(force, mConnLost,
            QStringLiteral("读取升级服务器上的版本信息文件时连续 %1 秒没有收到任何数据，已停止检查更新，程序文件没有改动。"
                           "请检查网络连接后再试。")
                .arg(qMax(1, (settings().limits.connectMs + 999) / 1000)));
        return;
    }
    // kInfoBound is in bytes; dividing by 1024 states it in KB.
    if (result.infoFile && result.tooLarge) {
        say(force, mRefused,
            QStringLiteral("升级服务器上的版本信息文件超过了 %1 KB 的上限，已拒绝，程序文件没有改动。")
                .arg(SelfUpgrade::kInfoBound / 1024));
        return;
    }
    struct Said
    {
        O outcome;
        Message kind;
        const char* text;
    };
    // One row per outcome; an outcome without a row, such as Cancelled or Done, shows nothing.
    static const Said kSaid[] = {
        {O::NoUpdate, mNoUpdateAvailable, "你使用的已经是最新版本（V%1），不需要升级。"},
        {O::ConnLost, mConnLost, "与升级服务器的连接中断了，升级没有完成，程序文件没有改动。请稍后再试。"},
        {O::HostUnreachable, mHostUnreachable, "无法连接到升级服务器。请检查网络连接后再试。"},
        {O::ServerError, mHostUnreachable,
         "升级服务器出错了，暂时无法检查或下载新版本。这不是你的网络的问题，请稍后再试。"},
        {O::Stalled, mConnLost,
         "下载新版本时连续 %1 秒没有收到任何数据，下载已停止，程序文件没有改动。请检查网络连接后再试。"},
        {O::LostFile, mLostFile, "升级服务器上缺少新版本的文件，升级没有完成，程序文件没有改动。请稍后再试。"},
        {O::NoInfoFile, mNoInfoFile, "升级服务器上没有找到版本信息文件，暂时无法检查更新。"},
        {O::PasswordRequest, mPasswordRequest,
         "升级服务器要求输入用户名和密码，本程序不会把任何密码发给它。请稍后再试，或联系开发商。"},
        {O::Refused, mRefused, "升级文件没有通过签名或完整性校验，已拒绝安装，程序文件没有改动。"},
        {O::NoKey, mNoKey,
         "这份程序无法确认新版本是否真的来自开发商（这个版本没有附带核对升级文件所需的信息），因此不会自动升级。请到开发商网站下载新版本。"},
        {O::SystemManaged, mSystemManaged, "这份程序是通过系统的软件包安装的，请使用系统的软件更新来升级。"},
        {O::TooSlow, mConnLost,
         "从升级服务器接收数据太慢（连续 %1 秒平均每秒不到 %2 字节），已停止，程序文件没有改动。请稍后再试。"},
        {O::InstallFailed, mRefused, "无法准备新版本的文件，升级没有完成，程序文件没有改动。\n\n原因：%1"},
    };
    for (const Said& said : kSaid) {
        if (said.outcome != outcome)
            continue;
        QString text = QString::fromUtf8(said.text);
        // Placeholders are filled per row: NoUpdate gets the running version, Stalled gets StallMs
        // in whole seconds (30000 gives 30), TooSlow gets the rate window's seconds and minimum
        // bytes per second, InstallFailed gets the result's detail.
        if (said.kind == mNoUpdateAvailable)
            text = text.arg(VersionNumber);
        else if (said.outcome == O::Stalled)
            text = text.arg(qMax(1, (StallMs + 999) / 1000));
        else if (said.outcome == O::TooSlow)
            text = text.arg(qMax(1, (settings().limits.rateWindowMs + 999) / 1000))
                       .arg(settings().limits.minBytesPerSecond);
        else if (said.outcome == O::InstallFailed)
            text = text.arg(result.detail);
        say(force, said.kind, text);
    }
}

SelfUpgrade::Outcome TauAutoUpgrader::upgrade(const SelfUpgrade::Info& info)
{
    using O = SelfUpgrade::Outcome;
    // Set for the whole download so busy() is true and a new CheckUpdate returns at once.
    m_upgrading = true;
    const SelfUpgrade::Settings s = settings();
    SelfUpgrade::Result downloaded;
    const LongTask::Outcome ran = LongTask::runStoppable(
        m_owner, QStringLiteral("正在下载新版本 V%1……").arg(info.version), [&](const LongTask::Work& work) {
            downloaded = SelfUpgrade::download(
                s, info, [&work](qint64 done, qint64 total) { work.progress(done, total); }, &work.cancel());
            return downloaded.outcome != O::Cancelled;
        });
    m_upgrading = false;
    // A download that did not end Done has removed its staging folder itself.
    if (ran == LongTask::Outcome::Stopped)
        return O::Cancelled;
    // Any outcome but Done, Stalled or TooSlow for instance, is returned to checked() and becomes
    // the outcome emitted by finished().
    if (downloaded.outcome != O::Done) {
        // The user asked for this upgrade: its failure is told whatever messages are switched on.
        tell(downloaded, true);
        return downloaded.outcome;
    }
    // Reached only after a Done download; install gets the same Settings, so it works on the
    // folder the download used.
    const SelfUpgrade::Result installed = SelfUpgrade::install(s, info);
    // A failed install is shown whatever ShowMessages holds, together with the detail it reports.
    if (installed.outcome != O::Done) {
        MsgBox::show(
            {m_owner, kCaption,
             QStringLiteral("替换程序文件时出错，已恢复原来的文件，升级没有完成。\n\n%1").arg(installed.detail),
             QMessageBox::Warning, QMessageBox::Ok});
        return installed.outcome;
    }
    MsgBox::show({m_owner, kCaption, QStringLiteral("已升级到 V%1，程序将重新启动。").arg(info.version),
                  QMessageBox::Information, QMessageBox::Ok});
    // The restart path is the settings' folder, Tmylib::getpath(), followed by "quillet".
    Restart::request(s.folder + QStringLiteral("quillet"));
    return O::Done;
}
