#pragma once
// The daily backup of the database: once the main window is shown and free, and again each new
// day, a backup is taken when none was taken that day, on a worker thread while the program goes
// on, and old ones are thinned out. A failure goes to the log, and once in a run to the user.
#include <QObject>
#include <QString>
#include <atomic>

class DailyLook;
class QThread;
class QWidget;

class AutoBackup : public QObject
{
    Q_OBJECT
public:
    explicit AutoBackup(QWidget* window);
    // Stops a backup under way: it ends at its next step, leaving no temporary file.
    ~AutoBackup() override;
    // Stops a backup under way and waits for it to end (within a second); no backup starts after it.
    void stop();

    // Starts looking: the first look once the window is shown and free, then at every new day.
    void start();
    // Looks now: starts a backup on the worker thread when one is due. Whether one started.
    bool look();
    // Whether a backup is under way.
    bool running() const { return m_thread != nullptr; }

signals:
    // A backup ended: the path of the new copy, or an empty path and why it failed.
    void finished(const QString& path, const QString& error);

private:
    void ended();

    QWidget* m_window;
    DailyLook* m_daily;
    QThread* m_thread = nullptr;
    QString m_path;
    QString m_error;
    bool m_told = false;
    std::atomic_bool m_stop{false};
};
