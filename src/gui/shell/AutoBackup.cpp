// The daily backup of the database.
#include "gui/shell/AutoBackup.h"

#include "core/store/Backups.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/MsgBox.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {
// How often the date and a busy window are looked at again.
constexpr int kTickMs = 1000;
} // namespace

AutoBackup::AutoBackup(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &AutoBackup::tick);
}

AutoBackup::~AutoBackup()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void AutoBackup::start()
{
    m_waitingForWindow = true;
    m_timer->start();
}

void AutoBackup::tick()
{
    // A failure is told once the user is not busy with a dialog, and only once in a run.
    if (!m_untold.isEmpty() && Modal::nothingOver(m_window)) {
        const QString text = m_untold;
        m_untold.clear();
        MsgBox::warning(m_window, text);
    }
    const QDate today = Clock::today();
    if (!m_waitingForWindow && today == m_lastDay)
        return;
    if (!Modal::nothingOver(m_window))
        return;
    m_waitingForWindow = false;
    m_lastDay = today;
    look();
}

bool AutoBackup::look()
{
    const QString database = Tdm::dbPath();
    // No database yet (the set-up has not run): nothing to keep.
    if (m_thread || !QFileInfo(database).isFile())
        return false;
    const QString folder = Backups::folder(database);
    const QDateTime now = Clock::now();
    if (!Backups::due(Backups::list(folder), now))
        return false;
    m_path.clear();
    m_error.clear();
    m_thread = QThread::create([this, database, folder, now] {
        try {
            m_path = Backups::make(database, folder, now).path;
            Backups::rotate(folder);
        } catch (const StoreError& e) {
            m_error = e.message();
        } catch (const std::exception& e) {
            m_error = QString::fromLocal8Bit(e.what());
        }
    });
    connect(m_thread, &QThread::finished, this, &AutoBackup::ended, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
    return true;
}

void AutoBackup::ended()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_error.isEmpty()) {
        qInfo("backup made: %s", qUtf8Printable(m_path));
    } else {
        qWarning("backup failed: %s", qUtf8Printable(m_error));
        if (!m_told) {
            m_told = true;
            m_untold = QStringLiteral("自动备份没有完成：%1\n\n数据库本身没有改动，程序照常使用。可以在菜单“系统设置 → "
                                      "备份与恢复…”中另选备份文件夹，或立即备份一次。")
                           .arg(m_error);
            m_timer->start();
        }
    }
    emit finished(m_path, m_error);
}
