#include "gui/widgets/LongTask.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <exception>
#include <limits>

namespace LongTask {

namespace {
QProgressDialog*& current()
{
    static QProgressDialog* p = nullptr;
    return p;
}
} // namespace

QProgressDialog* progress()
{
    return current();
}

bool run(QWidget* parent, const QString& label, const std::function<void(const std::atomic_bool& cancel)>& work)
{
    return runWithProgress(parent, label, [&work](const std::atomic_bool& cancel, const Report&) { work(cancel); });
}

bool runWithProgress(QWidget* parent, const QString& label,
                     const std::function<void(const std::atomic_bool& cancel, const Report& report)>& work)
{
    std::atomic_bool cancel{false};
    std::exception_ptr failure;
    QProgressDialog window(label, QStringLiteral("取消"), 0, 0, parent);
    // Reports reach the window on its own thread; the bar counts in KiB, so that any size fits.
    const Report report = [&window](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            &window,
            [&window, done, total] {
                if (total <= 0)
                    return;
                window.setMaximum(int(qMin<qint64>(total / 1024 + 1, std::numeric_limits<int>::max())));
                window.setValue(int(qMin<qint64>(done / 1024, window.maximum())));
            },
            Qt::QueuedConnection);
    };
    QThread* worker = QThread::create([&] {
        try {
            work(cancel, report);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    window.setObjectName(QStringLiteral("workProgress"));
    window.setWindowTitle(QStringLiteral("请稍候"));
    // Wide enough for its title with the window manager's buttons.
    window.setMinimumWidth(360);
    window.setWindowModality(Qt::WindowModal);
    window.setAutoReset(false);
    window.setAutoClose(false);
    // Shown once the work takes a moment; quick work never flashes it.
    window.setMinimumDuration(std::numeric_limits<int>::max());
    QTimer::singleShot(300, &window, [&window] {
        if (!window.wasCanceled())
            window.show();
    });
    current() = &window;
    QEventLoop wait;
    QObject::connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    QObject::connect(&window, &QProgressDialog::canceled, &wait, [&cancel] { cancel = true; });
    worker->start();
    // The end of the work reaches this loop as a queued signal, also when it came first.
    wait.exec();
    worker->wait();
    delete worker;
    current() = nullptr;
    if (cancel || window.wasCanceled())
        return false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace LongTask
