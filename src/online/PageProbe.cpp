#include "online/PageProbe.h"

#include <QThread>

namespace {
// The Accept header of the program's page requests.
const QByteArray kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
} // namespace

PageProbe::PageProbe(QObject* parent)
    : QObject(parent)
{}

PageProbe::~PageProbe()
{
    stop();
}

int PageProbe::start(const QUrl& url, Lane lane)
{
    const Probe probe{++m_next, url};
    Running& r = m_lanes[lane];
    if (r.thread) {
        // The probe under way is left behind: aborted now, its answer never given; this one
        // starts as soon as its thread has ended.
        r.stop->store(true);
        r.next = probe;
        return probe.ticket;
    }
    launch(lane, probe);
    return probe.ticket;
}

void PageProbe::launch(Lane lane, Probe probe)
{
    Running& r = m_lanes[lane];
    r.stop = std::make_shared<std::atomic_bool>(false);
    r.probe = probe;
    r.next = {};
    auto reachable = std::make_shared<bool>(false);
    HttpClient::Request request;
    request.url = probe.url;
    request.headers = {{"Accept", kAccept}};
    request.followRedirects = true;
    request.statusOnly = true;
    const HttpClient::Limits limits = this->limits;
    const std::shared_ptr<std::atomic_bool> stop = r.stop;
    r.thread = QThread::create(
        [request, limits, reachable, stop] { *reachable = HttpClient::fetch(request, limits, stop.get()).ok; });
    QThread* thread = r.thread;
    connect(
        thread, &QThread::finished, this,
        [this, lane, thread, reachable, stop] {
            Running& done = m_lanes[lane];
            // A probe that was stopped has been deleted with its thread already.
            if (done.thread != thread)
                return;
            thread->wait();
            delete thread;
            done.thread = nullptr;
            if (done.next.ticket) {
                launch(lane, done.next);
                return;
            }
            if (!stop->load())
                emit finished(done.probe.ticket, done.probe.url, *reachable);
        },
        Qt::QueuedConnection);
    thread->start();
}

void PageProbe::stop()
{
    for (Running& r : m_lanes) {
        if (!r.thread)
            continue;
        r.stop->store(true);
        r.thread->wait();
        delete r.thread;
        r.thread = nullptr;
        r.next = {};
    }
}

int PageProbe::running() const
{
    int n = 0;
    for (const Running& r : m_lanes)
        n += r.thread != nullptr;
    return n;
}
