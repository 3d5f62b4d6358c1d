#pragma once
// Requests to the vendor's web server, made and waited for on a worker thread: every request has
// a time-out of the program's own, an answer larger than a sane bound is a failure that is never
// read whole (a declared length over the bound is refused before the body comes, and the body is
// counted as it arrives), and a stop flag aborts a request at once.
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
};

// Makes the request and waits for its answer, running a local event loop; stop aborts it.
Answer fetch(const Request& request, const Limits& limits = {}, const std::atomic_bool* stop = nullptr);

} // namespace HttpClient
