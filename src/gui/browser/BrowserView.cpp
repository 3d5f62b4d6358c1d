// The browser module: page views on Qt WebEngine, loaded by the program the first time it shows a
// remote page.
#include "gui/widgets/EngineView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <csignal>

namespace {

// What one page may add to what the engine's helper processes hold: a page past it (a server
// sending without end) is stopped, its renderer ended, and our own page shown instead.
constexpr qint64 kRendererLimit = 256LL * 1024 * 1024;
// How often the renderer is looked at while a page loads.
constexpr int kWatchMs = 50;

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

// The resident memory of the engine's helper processes (every process below this one), in bytes:
// the renderer, and the others that hold what a page sends.
qint64 helpersBytes()
{
    QHash<qint64, qint64> parentOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        parentOf.insert(pid, text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong());
    }
    const qint64 self = QCoreApplication::applicationPid();
    qint64 total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 p = parentOf.value(it.key(), 0);
        while (p > 1 && p != self)
            p = parentOf.value(p, 0);
        if (p == self)
            total += residentBytes(it.key());
    }
    return total;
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
        // While a page loads, its renderer's memory is watched.
        m_watch = new QTimer(m_view);
        m_watch->setInterval(kWatchMs);
        QObject::connect(m_watch, &QTimer::timeout, m_view, [this] { watchRenderer(); });
        m_started = QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [this] {
            m_stopped = false;
            m_baseline = helpersBytes();
            m_watch->start();
        });
        // A page the engine gave up on (not one a newer load replaced) falls back to ours.
        m_failed = QObject::connect(
            m_view->page(), &QWebEnginePage::loadingChanged, m_view, [this](const QWebEngineLoadingInfo& info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    m_watch->stop();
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
        const qint64 used = helpersBytes() - m_baseline;
        if (used <= kRendererLimit || m_stopped)
            return;
        // Too much for one page: stopped, its renderer ended (the next page starts a new one).
        m_stopped = true;
        m_watch->stop();
        m_view->stop();
        ::kill(pid_t(pid), SIGKILL);
        qWarning("a page made the browser engine hold %lld MiB: stopped", used / (1024 * 1024));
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
    qint64 m_baseline = 0;  // what the helpers held when the load began
};

} // namespace

extern "C" Q_DECL_EXPORT EngineView* quillet_create_engine_view(QWidget* parent)
{
    return new BrowserView(parent);
}
