// The main window's online content: page views, the toolbar strip and the news box.
#include "gui/shell/OnlineContent.h"

#include "core/util/mylib.h"
#include "gui/widgets/WebPane.h"
#include "online/PageProbe.h"
#include "online/SortU.h"
#include "online/VendorServer.h"

#include "QuilletConfig.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QUrl>
#include <QWidget>

namespace {
QUrl localPage(const char* name)
{
    return QUrl::fromLocalFile(Tmylib::getpath() + QLatin1String(name));
}
} // namespace

OnlineContent::OnlineContent(QWidget* window, QStackedWidget* pages, WebPane* view, WebPane* strip,
                             QPlainTextEdit* news)
    : QObject(window)
    , m_window(window)
    , m_pages(pages)
    , m_view(view)
    , m_strip(strip)
    , m_news(news)
    , m_probe(new PageProbe(this))
{
    connect(m_probe, &PageProbe::finished, this, &OnlineContent::pageProbed);
    mydv1 = QUILLET_NOTICE_VERSION;
}

OnlineContent::~OnlineContent()
{
    m_probe->stop();
    if (m_requests) {
        disconnect(m_requests, nullptr, this, nullptr);
        m_requests->requestStop();
        m_requests->wait();
    }
}

void OnlineContent::startRequests()
{
    myip = QStringList(10, QString());
    myip[0] = QStringLiteral("127.0.0.1");
    // The information requests run once, on a thread of their own; their end is handled here.
    m_requests = new TSortThread(true, &myip, this);
    connect(m_requests, &QThread::finished, this, &OnlineContent::Myshow1, Qt::QueuedConnection);
    m_requests->start();
}

void OnlineContent::Myshow1()
{
    m_news->appendPlainText(QStringLiteral("你的IP：") + myip[0]);
    m_news->appendPlainText(myip[1]);
    // The version as a number in the user's own format; a text that is none counts as 0.
    bool ok = false;
    double version = QLocale::system().toDouble(myip[2], &ok);
    if (!ok)
        version = 0;
    if (version > mydv1)
        m_news->appendPlainText(QStringLiteral("发现本软件最新版本V") + myip[2] +
                                QStringLiteral(" ,请点击工具栏上的升级检测按钮进行下载，请务必下载最新版本"));
    m_news->appendPlainText(myip[5]);
}

void OnlineContent::mywelcome()
{
    m_view->load(localPage("wel.htm"));
    m_pages->setCurrentIndex(1);
}

void OnlineContent::myindex()
{
    m_pages->setCurrentIndex(1);
    m_indexWasMaximised = m_window->isMaximized();
    m_indexTicket = m_probe->start(VendorServer::url(QStringLiteral("/myads/Ch/Index.asp")));
}

void OnlineContent::ToolButton7Click()
{
    m_view->setScrollBars(false);
    if (m_window->isMaximized())
        m_window->showNormal();
    m_view->load(localPage("myabout/index.html"));
    m_pages->setCurrentIndex(1);
}

void OnlineContent::showad()
{
    m_adTicket = m_probe->start(VendorServer::url(QStringLiteral("/mytop/index.htm")));
}

void OnlineContent::leaveList()
{
    m_indexTicket = 0;
}

void OnlineContent::pageProbed(int ticket, const QUrl& url, bool reachable)
{
    if (ticket == m_adTicket) {
        m_adTicket = 0;
        m_strip->load(reachable ? url : localPage("addtool2.htm"));
        return;
    }
    if (ticket != m_indexTicket)
        return;
    m_indexTicket = 0;
    if (reachable) {
        m_view->load(url);
        if (!m_indexWasMaximised)
            m_window->showMaximized();
        // The remote list is long: scroll bars allowed.
        m_view->setScrollBars(true);
    } else {
        if (m_indexWasMaximised)
            m_window->showNormal();
        m_view->load(localPage("login.htm"));
        m_view->setScrollBars(false);
    }
}
