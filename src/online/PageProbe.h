#pragma once
// PageProbe: whether a page of the vendor's server can be shown, asked off the user-interface
// thread: a GET with redirects followed; a success status means the page is there, an error
// status or any failure means it is not. Probes run in lanes (the project list, the toolbar
// strip): at most one probe runs in a lane, and a new one there replaces the one under way, which
// is aborted and never answered. Stopping aborts them all at once.
#include "online/HttpClient.h"

#include <QObject>
#include <QUrl>
#include <array>
#include <atomic>
#include <memory>

class QThread;

class PageProbe : public QObject
{
    Q_OBJECT
public:
    enum Lane { ListLane, StripLane, kLanes };

    explicit PageProbe(QObject* parent = nullptr);
    // Stops every probe still running and waits for their threads.
    ~PageProbe() override;

    // Starts a probe of url in lane; finished arrives on this object's thread with the ticket
    // returned, unless another probe of the lane replaces it first.
    int start(const QUrl& url, Lane lane = ListLane);
    // Aborts every probe under way; no finished follows for them.
    void stop();
    // How many probe threads run now (at most one a lane).
    int running() const;
    // The time-outs of every probe.
    HttpClient::Limits limits{5000, 10000, 1024 * 1024};

signals:
    void finished(int ticket, const QUrl& url, bool reachable);

private:
    struct Probe
    {
        int ticket = 0;
        QUrl url;
    };
    struct Running
    {
        QThread* thread = nullptr;
        std::shared_ptr<std::atomic_bool> stop;
        Probe probe;
        Probe next; // waiting for the running one to end; ticket 0: none
    };
    void launch(Lane lane, Probe probe);

    std::array<Running, kLanes> m_lanes;
    int m_next = 0;
};
