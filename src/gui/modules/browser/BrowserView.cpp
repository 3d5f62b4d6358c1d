// The browser module: page views on Qt WebEngine, loaded by the program the first time it shows a
// remote page.
#include "gui/modules/browser/EngineView.h"

#include <QFile>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <csignal>

namespace {

// What one page may add to what its renderer process holds: a page past it (a server sending
// without end) is stopped, its renderer ended, and our own page shown instead. Each page's renderer
// is measured on its own, so that another page's renderer, growing or ending meanwhile, moves
// nothing.
constexpr qint64 kRendererLimit = 256LL * 1024 * 1024;
// How often the renderer is looked at while a page loads, and afterwards while it is shown: a page
// may grow long after its load has ended.
constexpr int kWatchMs = 50;
constexpr int kShownWatchMs = 200;

// The resident memory of process pid, in bytes; 0 when it cannot be read.
qint64 residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    // (A /proc file has no size: it is read whole, never tested for its end.)
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

class BrowserView : public EngineView
{
public:
    explicit BrowserView(QWidget* parent)
        : m_view(new QWebEngineView(parent))
    {
        m_view->setObjectName(QStringLiteral("browser"));
        // Ctrl+N opens nothing.
        auto* swallow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), m_view);
        swallow->setContext(Qt::WidgetWithChildrenShortcut);
        QWebEngineSettings* settings = m_view->settings();
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        // The view outlives this wrapper (its parent owns it): the connection goes with the wrapper.
        m_loaded = QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (onLoadFinished)
                onLoadFinished(ok);
        });
        // While a page loads and for as long as it is shown, its renderer's memory is watched.
        m_watch = new QTimer(m_view);
        m_watch->setInterval(kWatchMs);
        QObject::connect(m_watch, &QTimer::timeout, m_view, [this] { watchRenderer(); });
        m_started = QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [this] {
            m_stopped = false;
            m_renderer = 0;
            m_watch->start(kWatchMs);
            watchRenderer();
        });
        // A page the engine gave up on (not one a newer load replaced) falls back to ours.
        m_failed = QObject::connect(
            m_view->page(), &QWebEnginePage::loadingChanged, m_view, [this](const QWebEngineLoadingInfo& info) {
                // Loaded (or not): the page is still watched, less often, for as long as it is shown.
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && m_watch->isActive())
                    m_watch->setInterval(kShownWatchMs);
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !m_stopped && onLoadFailed)
                    onLoadFailed(QStringLiteral("网页没有打开（%1），下面是本地的说明页。").arg(info.errorString()));
            });
    }
    ~BrowserView() override
    {
        QObject::disconnect(m_loaded);
        QObject::disconnect(m_failed);
        QObject::disconnect(m_started);
        delete m_watch;
    }

    void watchRenderer()
    {
        const qint64 pid = m_view->page()->renderProcessPid();
        if (pid <= 0 || m_stopped)
            return;
        // What the renderer held when it was first seen for this load is not the page's.
        if (pid != m_renderer) {
            m_renderer = pid;
            m_baseline = residentBytes(pid);
        }
        const qint64 used = residentBytes(pid) - m_baseline;
        if (used <= kRendererLimit)
            return;
        // Too much for one page: stopped, its renderer ended (the next page starts a new one).
        m_stopped = true;
        m_watch->stop();
        m_view->stop();
        ::kill(pid_t(pid), SIGKILL);
        qWarning("a page made its renderer hold %lld MiB more: stopped", used / (1024 * 1024));
        if (onLoadFailed)
            onLoadFailed(
                QStringLiteral("网页太大（浏览器为它用掉了超过 %1 MiB 内存），已停止打开，下面是本地的说明页。")
                    .arg(kRendererLimit / (1024 * 1024)));
    }

    QWidget* widget() override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }
    void setScrollBars(bool on) override { m_view->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, on); }
    void setContextMenu(bool on) override
    {
        m_view->setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    }

private:
    QWebEngineView* m_view;
    QMetaObject::Connection m_loaded;
    QMetaObject::Connection m_failed;
    QMetaObject::Connection m_started;
    QTimer* m_watch = nullptr;
    bool m_stopped = false; // this load was stopped for its size
    qint64 m_renderer = 0;  // the renderer process watched for this load
    qint64 m_baseline = 0;  // what it held when it was first seen
};

} // namespace

extern "C" Q_DECL_EXPORT EngineView* quillet_create_engine_view(QWidget* parent)
{
    return new BrowserView(parent);
}
