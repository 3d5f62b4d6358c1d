#include "online/PageProbe.h"

#include <QThread>
#include <memory>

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

int PageProbe::start(const QUrl& url)
{
    m_stop = false;
    const int ticket = ++m_next;
    const int generation = m_generation;
    auto reachable = std::make_shared<bool>(false);
    HttpClient::Request request;
    request.url = url;
    request.headers = {{"Accept", kAccept}};
    request.followRedirects = true;
    request.statusOnly = true;
    const HttpClient::Limits limits = this->limits;
    QThread* thread = QThread::create(
        [this, request, limits, reachable] { *reachable = HttpClient::fetch(request, limits, &m_stop).ok; });
    m_threads << thread;
    connect(
        thread, &QThread::finished, this,
        [this, thread, generation, ticket, url, reachable] {
            // A probe that was stopped has been deleted with its thread already.
            if (generation != m_generation)
                return;
            m_threads.removeOne(thread);
            thread->wait();
            delete thread;
            emit finished(ticket, url, *reachable);
        },
        Qt::QueuedConnection);
    thread->start();
    return ticket;
}

void PageProbe::stop()
{
    m_stop = true;
    ++m_generation;
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
    m_threads.clear();
}
