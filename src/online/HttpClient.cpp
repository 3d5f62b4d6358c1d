#include "online/HttpClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace HttpClient {

namespace {
// What the network layer may hold unread: the bound of what a refused answer costs beyond its limit.
constexpr qint64 kReadBuffer = 64 * 1024;
} // namespace

Answer fetch(const Request& r, const Limits& limits, const std::atomic_bool* stop)
{
    Answer answer;
    if (stop && stop->load()) {
        answer.failure = Failure::Stopped;
        return answer;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(r.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, r.followRedirects
                                                                       ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                       : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    for (const auto& [name, value] : r.headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = r.method == "POST" ? manager.post(request, r.body) : manager.get(request);
    reply->setReadBufferSize(kReadBuffer);
    QEventLoop loop;
    bool tooLarge = false;
    bool stalled = false;
    bool begun = false;    // some of the answer has arrived
    bool answered = false; // statusOnly: a success status came
    QElapsedTimer quiet;   // since something last arrived
    quiet.start();
    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    const auto success = [&] { return status() >= 200 && status() < 300; };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        begun = true;
        quiet.restart();
        // A final answer that announces more than the bound is refused before its body is read.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (success() && length.isValid() && length.toLongLong() > limits.maxBytes && !r.statusOnly) {
            tooLarge = true;
            reply->abort();
        } else if (status() >= 400) {
            // An error status says all there is to say: its body is not read.
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        quiet.restart();
        if (answered || tooLarge)
            return;
        if (r.statusOnly && success()) {
            // The first bytes of the final answer's body: its status is known, the rest is not wanted.
            answered = true;
            reply->abort();
            return;
        }
        // Only a final answer's body is kept; a redirect's or an error's is read and dropped.
        const QByteArray chunk = reply->read(limits.maxBytes + 1 - answer.body.size());
        answer.received += chunk.size();
        if (success())
            answer.body += chunk;
        if (answer.body.size() > limits.maxBytes) {
            tooLarge = true;
            answer.body.clear();
            reply->abort();
            return;
        }
        if (r.progress && success()) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            r.progress(answer.body.size(), length.isValid() ? length.toLongLong() : -1);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, reply, &QNetworkReply::abort);
    total.start(limits.totalMs);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, reply, [&] {
        if (stop && stop->load()) {
            reply->abort();
        } else if (quiet.elapsed() >= limits.connectMs) {
            // Nothing came for the stall time: before the answer, the server is out of reach.
            stalled = begun;
            reply->abort();
        }
    });
    watch.start(20);
    if (!reply->isFinished())
        loop.exec();
    answer.status = status();
    if (answered) {
        answer.ok = true;
        answer.body.clear();
        delete reply;
        return answer;
    }
    if (!tooLarge && reply->error() == QNetworkReply::NoError && success()) {
        // What the last readyRead left behind (at most the read buffer).
        const QByteArray rest = reply->read(limits.maxBytes + 1 - answer.body.size());
        answer.received += rest.size();
        answer.body += rest;
        answer.ok = answer.body.size() <= limits.maxBytes && reply->atEnd();
        tooLarge = !answer.ok;
    }
    if (!answer.ok) {
        answer.body.clear();
        if (tooLarge)
            answer.failure = Failure::TooLarge;
        else if (stop && stop->load())
            answer.failure = Failure::Stopped;
        else if (stalled)
            answer.failure = Failure::Stalled;
        else if (answer.status >= 300 && reply->error() != QNetworkReply::RemoteHostClosedError)
            answer.failure = Failure::Status;
        else if (begun)
            answer.failure = Failure::Lost;
        else
            answer.failure = Failure::Unreachable;
    }
    delete reply;
    return answer;
}

} // namespace HttpClient
