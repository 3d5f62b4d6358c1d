#pragma once
// Work that may take more than a moment (a query over a long period, a large export) runs on a
// worker thread, behind a progress window that can cancel it and keeps the window that started it
// from being changed meanwhile.
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

namespace LongTask {

// Runs work on a worker thread, showing label in a progress window over parent after a moment.
// work should stop soon once its cancel flag turns true. Returns false when the user cancelled;
// an error raised by work is raised again here, on the calling thread.
bool run(QWidget* parent, const QString& label, const std::function<void(const std::atomic_bool& cancel)>& work);

// Tells the progress window how far the work has come; callable from the worker thread.
using Report = std::function<void(qint64 done, qint64 total)>;
// As run, for work that knows how far it has come: the window shows a bar from the first report.
bool runWithProgress(QWidget* parent, const QString& label,
                     const std::function<void(const std::atomic_bool& cancel, const Report& report)>& work);

// The progress window of the work running now; null when none runs.
QProgressDialog* progress();

} // namespace LongTask
