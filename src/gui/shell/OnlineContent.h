#pragma once
// The main window's online content: the page view's pages (the welcome page, the vendor's project
// list or its local stand-in, the knowledge page), the toolbar strip, and the news box filled when
// the background information requests end. Remote pages are probed off the user-interface thread
// first; an answer that arrives after the user gave another toolbar command is dropped.
#include <QObject>
#include <QStringList>

class PageProbe;
class StartPage;
class QStackedWidget;
class QUrl;
class QWidget;
class TSortThread;
class WebPane;

class OnlineContent : public QObject
{
    Q_OBJECT
public:
    // window: the main window, whose state the project list changes; pages: its page stack, with
    // view on page 1; strip: the toolbar's strip; start: the start page, with the picture and the
    // news box that the welcome page shows too.
    OnlineContent(QWidget* window, QStackedWidget* pages, WebPane* view, WebPane* strip, StartPage* start);
    // Aborts every request still under way: closing never waits for the server.
    ~OnlineContent() override;

    // The program's own version number.
    double mydv1 = 0;
    // Results of the background information requests: ten texts.
    QStringList myip;

    // Starts the information requests on a thread of their own; Myshow1 handles their end.
    void startRequests();
    // The end of the background information requests: the address, the news and, when the vendor
    // announces a newer version than mydv1, a notice, appended to the news box.
    void Myshow1();

    // The welcome page in the page view, over the start page's picture, with the news box's text.
    void mywelcome();
    // The vendor's project list in the page view, maximising a normal window, or the local stand-in
    // without scroll bars, restoring a maximised one, when the list cannot be reached.
    void myindex();
    // The knowledge page, without scroll bars, in a restored window.
    void ToolButton7Click();
    // The vendor's strip in the toolbar, or the local one when the server cannot be reached.
    void showad();
    // Another toolbar command was given: a project list still being probed is left behind.
    void leaveList();

private:
    void pageProbed(int ticket, const QUrl& url, bool reachable);
    // The welcome page in the page view, with the news box's text in a box at its end.
    void showWelcome();

    QWidget* m_window;
    QStackedWidget* m_pages;
    WebPane* m_view;
    WebPane* m_strip;
    StartPage* m_start;
    TSortThread* m_requests = nullptr;
    // The probes of the remote pages. A ticket is dropped when the user gives another toolbar
    // command before its answer arrives.
    PageProbe* m_probe = nullptr;
    int m_indexTicket = 0;
    bool m_indexWasMaximised = false;
    int m_adTicket = 0;
};
