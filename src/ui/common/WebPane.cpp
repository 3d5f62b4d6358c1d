/*
 * Makes page views through a replaceable factory. With no factory installed, create() returns a
 * QTextBrowser view that records the loaded address and shows the page.
 */
#include "ui/common/WebPane.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The plain view: local pages of our own, shown without a browser engine.
class PlainWebPane : public WebPane
{
public:
    explicit PlainWebPane(QWidget* parent)
        : WebPane(parent)
        , m_view(new QTextBrowser(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        // Clicked links open in the desktop's browser instead of replacing this page.
        m_view->setOpenExternalLinks(true);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_view->setFrameShape(QFrame::NoFrame);
    }

    void load(const QUrl& url) override
    {
        // The address is recorded before loading, so url() reports it whether or not the page
        // shows.
        setLoadedUrl(url);
        m_view->setSource(url);
    }

private:
    QTextBrowser* m_view;
};

WebPane::Factory& factory()
{
    static WebPane::Factory f;
    return f;
}

} // namespace

WebPane::WebPane(QWidget* parent)
    : QWidget(parent)
{}

WebPane* WebPane::create(QWidget* parent)
{
    if (factory())
        return factory()(parent);
    return new PlainWebPane(parent);
}

void WebPane::setFactory(Factory f)
{
    factory() = std::move(f);
}
