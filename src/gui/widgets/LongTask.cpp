#include "gui/widgets/LongTask.h"

#include "gui/widgets/Modal.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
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

// The progress window: it stays up until the work has ended. 取消, Esc and the window's close
// area ask the work to stop while it can; none of them hides the window.
class WorkWindow final : public QProgressDialog, public Work
{
public:
    WorkWindow(const QString& label, bool stoppable, QWidget* parent)
        : QProgressDialog(label, stoppable ? QStringLiteral("取消") : QString(), 0, 0, parent)
        , m_label(label)
        , m_stoppable(stoppable)
    {
        // Qt's own window hides itself on a cancel, which would free the window under it.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, &WorkWindow::askToStop);
        setObjectName(QStringLiteral("workProgress"));
        setWindowTitle(QStringLiteral("请稍候"));
        // Wide enough for its title with the window manager's buttons.
        setMinimumWidth(360);
        setWindowModality(Qt::WindowModal);
        setAutoReset(false);
        setAutoClose(false);
        // Shown once the work takes a moment; quick work never flashes it. Placed as every dialog
        // of the program: centred on its owner.
        setMinimumDuration(std::numeric_limits<int>::max());
        if (parent)
            Modal::centreOnOwner(this, parent->window());
    }

    const std::atomic_bool& cancel() const override { return m_cancel; }
    void progress(qint64 done, qint64 total) const override
    {
        if (total <= 0)
            return;
        const int permille = int(qBound<qint64>(0, done, total) * 1000 / total);
        QPointer<QProgressDialog> window(const_cast<WorkWindow*>(this));
        QMetaObject::invokeMethod(
            window,
            [window, permille] {
                if (!window)
                    return;
                window->setMaximum(1000);
                window->setValue(permille);
            },
            Qt::QueuedConnection);
    }
    void finishing() const override
    {
        m_finishing = true;
        QMetaObject::invokeMethod(
            const_cast<WorkWindow*>(this), [this] { const_cast<WorkWindow*>(this)->takeCancelAway(); },
            Qt::QueuedConnection);
    }

protected:
    void reject() override { askToStop(); }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        askToStop();
    }

private:
    void askToStop()
    {
        if (!m_stoppable || m_finishing || m_cancel)
            return;
        m_cancel = true;
        setLabelText(m_label + QStringLiteral("\n正在停止……"));
        if (auto* button = findChild<QPushButton*>())
            button->setEnabled(false);
    }
    void takeCancelAway()
    {
        if (auto* button = findChild<QPushButton*>())
            button->hide();
        if (!m_cancel)
            return;
        // Asked too late: the work is finishing and says so.
        setLabelText(m_label + QStringLiteral("\n已经来不及停止，正在完成……"));
    }

    const QString m_label;
    const bool m_stoppable;
    std::atomic_bool m_cancel{false};
    mutable std::atomic_bool m_finishing{false};
};

// Runs work on a worker thread behind window; raises what it raised.
void runBehind(WorkWindow& window, const std::function<void()>& work)
{
    std::exception_ptr failure;
    QThread* worker = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    current() = &window;
    QEventLoop wait;
    bool ended = false;
    QObject::connect(worker, &QThread::finished, &wait, [&] {
        ended = true;
        wait.quit();
    });
    // The window shows once the work takes a moment; quick work never flashes it. Until it shows,
    // the user's clicks and keys wait, so that nothing under it is pressed twice meanwhile.
    QTimer::singleShot(300, &wait, [&] {
        window.show();
        wait.quit();
    });
    worker->start();
    // The end of the work reaches this loop as a queued signal, also when it came first.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ended)
        wait.exec();
    worker->wait();
    delete worker;
    current() = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

QProgressDialog* progress()
{
    return current();
}

void runToEnd(QWidget* parent, const QString& label, const std::function<void(const Work&)>& work)
{
    WorkWindow window(label, false, parent);
    runBehind(window, [&] { work(window); });
}

Outcome runStoppable(QWidget* parent, const QString& label, const std::function<bool(const Work&)>& work)
{
    WorkWindow window(label, true, parent);
    bool done = false;
    runBehind(window, [&] { done = work(window); });
    return done ? Outcome::Done : Outcome::Stopped;
}

} // namespace LongTask
