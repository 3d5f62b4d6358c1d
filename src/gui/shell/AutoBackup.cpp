// The daily backup of the database.
#include "gui/shell/AutoBackup.h"

#include "core/store/Backups.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "gui/widgets/DailyLook.h"
#include "gui/widgets/MsgBox.h"

#include <QFileInfo>
#include <QThread>
#include <QWidget>

AutoBackup::AutoBackup(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_daily(new DailyLook(
          window, [this] { look(); }, this))
{}

AutoBackup::~AutoBackup()
{
    stop();
}

void AutoBackup::stop()
{
    // A backup under way stops at its next step and removes its temporary file.
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

void AutoBackup::start()
{
    m_daily->start();
}

bool AutoBackup::look()
{
    const QString database = Tdm::dbPath();
    // No database yet (the set-up has not run): nothing to keep.
    if (m_thread || !QFileInfo(database).isFile())
        return false;
    const QString folder = Backups::folder(database);
    const QDateTime now = Clock::now();
    const QList<Backups::Copy> copies = Backups::list(folder);
    if (m_stop || !Backups::due(copies, now))
        return false;
    const Backups::Check check = Backups::dailyCheck(copies, now);
    m_path.clear();
    m_error.clear();
    m_thread = QThread::create([this, database, folder, now, check] {
        try {
            m_path = Backups::make(database, folder, now, Job{&m_stop, {}, {}}, check).path;
            Backups::rotate(folder, now.date(), m_path);
        } catch (const Job::Stopped&) {
            m_error = QStringLiteral("程序关闭，备份停止。");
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
    if (!m_thread)
        return; // stopped and waited for already
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_error.isEmpty()) {
        qInfo("backup made: %s", qUtf8Printable(m_path));
    } else {
        qWarning("backup failed: %s", qUtf8Printable(m_error));
        // Told once in a run, when the user is not busy with a dialog.
        if (!m_told) {
            m_told = true;
            const QString text =
                QStringLiteral("自动备份没有完成：%1\n\n数据库本身没有改动，程序照常使用。可以在菜单“系统设置 → "
                               "备份与恢复”中另选备份文件夹，或立即备份一次。")
                    .arg(m_error);
            // The window owns this, so it is there whenever the message is said.
            m_daily->sayWhenFree([this, text] { MsgBox::warning(m_window, text); }, QStringLiteral("自动备份没有完成"),
                                 QStringLiteral("点击这里回到 Quillet 查看原因。"));
        }
    }
    emit finished(m_path, m_error);
}
