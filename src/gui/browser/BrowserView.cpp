// The browser module: page views on Qt WebEngine, loaded by the program the first time it shows a
// remote page.
#include "gui/widgets/EngineView.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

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
        // A page the engine gave up on (not one a newer load replaced) falls back to ours.
        m_failed = QObject::connect(
            m_view->page(), &QWebEnginePage::loadingChanged, m_view, [this](const QWebEngineLoadingInfo& info) {
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && onLoadFailed)
                    onLoadFailed(QStringLiteral("网页没有打开（%1），下面是本地的说明页。").arg(info.errorString()));
            });
    }
    ~BrowserView() override
    {
        QObject::disconnect(m_loaded);
        QObject::disconnect(m_failed);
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
};

} // namespace

extern "C" Q_DECL_EXPORT EngineView* quillet_create_engine_view(QWidget* parent)
{
    return new BrowserView(parent);
}
