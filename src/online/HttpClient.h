#pragma once
// Requests to the vendor's web server, made and waited for on a worker thread through libcurl: every
// request has a time-out of the program's own and a minimum rate, an answer larger than a sane
// bound is a failure that is never read whole (a declared length over the bound is refused before
// the body comes, and the body is counted as it arrives), an error status ends the request at its
// head, only http and https are spoken (redirects too, never from https to http), proxies are taken
// as the user set them, and a stop flag aborts a request at once.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <atomic>
#include <functional>

namespace HttpClient {

struct Request
{
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool followRedirects = false;
    // Only whether the page is there: a success status ends the request before its body is read.
    bool statusOnly = false;
    // Told of the bytes received so far and the whole length (-1 when unknown), as they arrive.
    std::function<void(qint64 received, qint64 total)> progress{};
};

// Why a request gave no whole answer.
enum class Failure {
    None,
    Unreachable, // no connection could be made, or nothing came before the time-out
    Lost,        // the connection broke after the answer had begun
    Stalled,     // the answer had begun, then nothing more came for the stall time
    Status,      // an answer with an error status (see status)
    TooLarge,    // the answer is larger than the bound
    Stopped,     // the stop flag ended it
    TooSlow,     // the answer came slower than the minimum rate
};

struct Answer
{
    bool ok = false; // a whole answer with a success status
    int status = 0;
    QByteArray body;
    Failure failure = Failure::None;
    qint64 received = 0; // bytes of the body taken in, whole or not
};

struct Limits
{
    int connectMs = 5000;          // nothing received for this long ends the request
    int totalMs = 30000;           // the whole request
    qint64 maxBytes = 1024 * 1024; // a larger answer is a failure
    // Once the answer has begun, fewer bytes than this a second over any rateWindowMs ends it.
    qint64 minBytesPerSecond = 64;
    int rateWindowMs = 30000;
};

// Makes the request and waits for its answer, running a local event loop (the thread's other
// events are served meanwhile); stop aborts it.
Answer fetch(const Request& request, const Limits& limits = {}, const std::atomic_bool* stop = nullptr);

// The certificate authorities that TLS peers are checked against: a PEM file, or empty for the
// system's store (the default). For tests with a certificate authority of their own.
void setTrustedAuthorities(const QString& pemFile);

} // namespace HttpClient
