#pragma once
// PageProbe: whether a page of the vendor's server can be shown, asked off the user-interface
// thread: a GET with redirects followed; a success status means the page is there, an error
// status or any failure means it is not. Each probe runs on a thread of its own; stopping aborts
// them all at once.
#include "online/HttpClient.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <atomic>

class QThread;

class PageProbe : public QObject
{
    Q_OBJECT
public:
    explicit PageProbe(QObject* parent = nullptr);
    // Stops every probe still running and waits for their threads.
    ~PageProbe() override;

    // Starts a probe of url; finished arrives on this object's thread with the ticket returned.
    int start(const QUrl& url);
    // Aborts every probe under way; no finished follows for them.
    void stop();
    // The time-outs of every probe.
    HttpClient::Limits limits{5000, 10000, 1024 * 1024};

signals:
    void finished(int ticket, const QUrl& url, bool reachable);

private:
    std::atomic_bool m_stop{false};
    QList<QThread*> m_threads;
    int m_next = 0;
    int m_generation = 0;
};
