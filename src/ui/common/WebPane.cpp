#include "ui/common/WebPane.h"

#include <QTextBrowser>
#include <QVBoxLayout>

WebPane* WebPane::create(QWidget* parent)
{
    return new WebPane(parent);
}

WebPane::WebPane(QWidget* parent)
    : QWidget(parent)
    , m_view(new QTextBrowser(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setOpenExternalLinks(true);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setFrameShape(QFrame::NoFrame);
}

void WebPane::load(const QUrl& url)
{
    m_url = url;
    m_view->setSource(url);
}
