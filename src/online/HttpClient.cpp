#include "online/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace HttpClient {

Answer fetch(const Request& r, const Limits& limits, const std::atomic_bool* stop)
{
    Answer answer;
    if (stop && stop->load()) {
        answer.failure = Failure::Stopped;
        return answer;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(r.url);
    request.setTransferTimeout(limits.connectMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         r.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                           : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    for (const auto& [name, value] : r.headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = r.method == "POST" ? manager.post(request, r.body) : manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    bool begun = false; // some of the answer has arrived
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] { begun = true; });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > limits.maxBytes || total > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (r.progress)
            r.progress(received, total);
    });
    bool answered = false;
    if (r.statusOnly) {
        // The first bytes of the final answer's body: its status is known, the rest is not wanted.
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (!answered && status >= 200 && status < 300) {
                answered = true;
                reply->abort();
            }
        });
    }
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, reply, &QNetworkReply::abort);
    total.start(limits.totalMs);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, reply, [&] {
        if (stop && stop->load())
            reply->abort();
    });
    watch.start(20);
    if (!reply->isFinished())
        loop.exec();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answered) {
        answer.ok = true;
        delete reply;
        return answer;
    }
    if (!tooLarge && reply->error() == QNetworkReply::NoError && answer.status >= 200 && answer.status < 300) {
        answer.body = reply->readAll();
        answer.ok = answer.body.size() <= limits.maxBytes;
        if (!answer.ok) {
            answer.body.clear();
            tooLarge = true;
        }
    }
    if (!answer.ok) {
        if (tooLarge)
            answer.failure = Failure::TooLarge;
        else if (stop && stop->load())
            answer.failure = Failure::Stopped;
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
