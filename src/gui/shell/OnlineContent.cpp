// The main window's online content: page views, the toolbar strip and the news box.
#include "gui/shell/OnlineContent.h"

#include "core/util/CleanText.h"
#include "core/util/mylib.h"
#include "gui/shell/StartPage.h"
#include "gui/widgets/WebPane.h"
#include "online/PageProbe.h"
#include "online/SortU.h"
#include "online/Upgrader.h"
#include "online/VendorServer.h"

#include "QuilletConfig.h"

#include <QLabel>
#include <QLocale>
#include <QNetworkInformation>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

namespace {
// What the news box holds at most.
constexpr int kNewsChars = 4000;

QUrl localPage(const char* name)
{
    return QUrl::fromLocalFile(Tmylib::getpath() + QLatin1String(name));
}
} // namespace

OnlineContent::OnlineContent(QWidget* window, QStackedWidget* pages, WebPane* view, WebPane* strip, StartPage* start)
    : QObject(window)
    , m_window(window)
    , m_pages(pages)
    , m_view(view)
    , m_strip(strip)
    , m_start(start)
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
    // The system's connectivity is read on this (the main) thread; the requests' thread only asks.
    QNetworkInformation::loadDefaultBackend();
    myip = QStringList(10, QString());
    myip[0] = QStringLiteral("127.0.0.1");
    // The information requests run once, on a thread of their own; their end is handled here.
    m_requests = new TSortThread(true, &myip, this);
    connect(m_requests, &QThread::finished, this, &OnlineContent::Myshow1, Qt::QueuedConnection);
    m_requests->start();
}

void OnlineContent::Myshow1()
{
    // What the server sent is shown cleaned (no controls, no reordering marks) and bounded.
    const auto add = [this](const QString& text) {
        QPlainTextEdit* news = m_start->news();
        const int room = kNewsChars - news->document()->characterCount();
        if (room > 0)
            news->appendPlainText(CleanText::shown(text).left(room));
    };
    add(QStringLiteral("你的IP：") + myip[0]);
    add(myip[1]);
    // The version: digits with at most one point; any other text counts as 0.
    const QString announced = myip[2].trimmed();
    const double version = SelfUpgrade::isVersionNumber(announced) ? QLocale::c().toDouble(announced) : 0;
    if (version > mydv1)
        add(QStringLiteral("发现本软件最新版本V") + announced +
            QStringLiteral(" ,请点击工具栏上的升级检测按钮进行下载，请务必下载最新版本"));
    add(myip[5]);
    // The welcome page shows the news too, once they are in; another page, or the notice that one
    // is coming, stays.
    if (m_view->shows(localPage("wel.htm")))
        showWelcome();
}

void OnlineContent::mywelcome()
{
    showWelcome();
    m_pages->setCurrentIndex(1);
}

void OnlineContent::showWelcome()
{
    m_view->load(localPage("wel.htm"));
    m_view->setBackdrop(m_start->Image1->pixmap());
    QString lines;
    for (const QString& line : m_start->newsText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines += line.toHtmlEscaped() + QStringLiteral("<br>");
    if (lines.isEmpty())
        lines = QStringLiteral("正在读取最新消息……");
    m_view->appendHtml(QStringLiteral("<table width=\"100%\" cellpadding=\"10\" style=\"margin: 16px 20px; "
                                      "background-color: #ffffff; border: 1px solid #c9d7e8;\"><tr><td>"
                                      "<p style=\"font-size: 15px; font-weight: bold; color: #1a4f8c;\">最新消息:</p>"
                                      "<p>%1</p></td></tr></table>")
                           .arg(lines));
}

void OnlineContent::myindex()
{
    m_pages->setCurrentIndex(1);
    m_indexWasMaximised = m_window->isMaximized();
    // The user sees at once that the list is coming.
    m_view->showNotice(QStringLiteral("正在打开网赚项目列表……"));
    m_indexTicket = m_probe->start(VendorServer::url(QStringLiteral("/myads/Ch/Index.asp")), PageProbe::ListLane);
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
    m_adTicket = m_probe->start(VendorServer::url(QStringLiteral("/mytop/index.htm")), PageProbe::StripLane);
}

void OnlineContent::leaveList()
{
    m_indexTicket = 0;
}

void OnlineContent::pageProbed(int ticket, const QUrl& url, bool reachable)
{
    if (ticket == m_adTicket) {
        m_adTicket = 0;
        m_strip->load(reachable ? url : localPage("addtool2.htm"), localPage("addtool2.htm"));
        return;
    }
    if (ticket != m_indexTicket)
        return;
    m_indexTicket = 0;
    if (reachable) {
        // Should the engine then fail to show it (an unsafe redirect, a page too large), our own
        // stand-in takes its place.
        m_view->load(url, localPage("login.htm"));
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
