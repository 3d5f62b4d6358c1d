#pragma once
// Work that may take more than a moment (a query over a long period, an export, a backup, an
// import's write) runs on a worker thread, behind a progress window that keeps the window that
// started it from being changed meanwhile. The window stays until the work has ended, whatever the
// user presses: nothing can be started twice.
//
// Two forms, for the two kinds of work:
// - runToEnd: work that cannot stop. The window offers no 取消; the call returns when the work is
//   done and raises what the work raised.
// - runStoppable: work that can stop. 取消 is offered while the work can still stop; the call says
//   whether the work was done or stopped, and an error the work raised is raised whatever was pressed.
#include "core/util/Job.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

namespace LongTask {

// What the work sees of its window; callable from the worker thread.
class Work
{
public:
    virtual ~Work() = default;
    // Turns true when the user asks the work to stop.
    virtual const std::atomic_bool& cancel() const = 0;
    bool cancelled() const { return cancel().load(); }
    // How far the work has come, in any unit: the window shows a bar from the first report.
    virtual void progress(qint64 done, qint64 total) const = 0;
    // From now on the work runs to its end: the window takes 取消 away and a press no longer counts.
    virtual void finishing() const = 0;
    // The same, as the core's routines are given it.
    Job job() const
    {
        return Job{&cancel(), [this](qint64 done, qint64 total) { progress(done, total); }, [this] { finishing(); }};
    }
};

// Runs work behind a progress window without 取消; raises what work raised.
void runToEnd(QWidget* parent, const QString& label, const std::function<void(const Work&)>& work);

enum class Outcome { Done, Stopped };
// Runs work behind a progress window with 取消. work returns true when it ran to its end and false
// when it stopped because the user asked it to (leaving things as they were). Returns what the work
// did, never what was pressed: a press after the work's last step is Done. What the work raised is
// raised here, also after a press of 取消.
[[nodiscard]] Outcome runStoppable(QWidget* parent, const QString& label, const std::function<bool(const Work&)>& work);

// The progress window of the work running now; null when none runs.
QProgressDialog* progress();

} // namespace LongTask
