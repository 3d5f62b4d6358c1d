#include "online/HttpClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// The exchange is spoken here over a socket of its own (HTTP/1.1, one request to a connection)
// rather than through Qt's network access layer: that layer takes in the body of an answer asking
// for a password (401, 407) whole, in memory, without a signal to count it by, so that a server
// could make such an answer endless. Here every byte of every answer is counted as it arrives,
// whatever its status, and an error status ends the request before its body is read.

namespace HttpClient {

namespace {
// What the socket may hold unread: the bound of what a refused answer costs beyond its limit.
constexpr qint64 kReadBuffer = 64 * 1024;
// The most an answer's status line and header lines may take.
constexpr qint64 kMaxHead = 64 * 1024;
constexpr int kMaxRedirects = 10;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request on one connection, and the answer read from it.
class Exchange
{
public:
    enum class End { Open, Answered, Redirected, Failed };

    Exchange(const Request& request, const QUrl& url, const QByteArray& method, const Limits& limits,
             Answer& answer)
        : m_request(request), m_url(url), m_method(method), m_limits(limits), m_answer(answer)
    {
    }

    // Runs the exchange to its end; stop and the time left are checked as it goes.
    End run(const std::atomic_bool* stop, QElapsedTimer& total)
    {
        const bool secure = m_url.scheme() == QLatin1String("https");
        if (secure && !QSslSocket::supportsSsl()) {
            fail(Failure::Unreachable);
            return m_end;
        }
        std::unique_ptr<QTcpSocket> socket(secure ? new QSslSocket : new QTcpSocket);
        m_socket = socket.get();
        m_socket->setReadBufferSize(kReadBuffer);
        QEventLoop loop;
        m_loop = &loop;
        QObject::connect(m_socket, &QAbstractSocket::readyRead, &loop, [this] { pump(); });
        QObject::connect(m_socket, &QAbstractSocket::disconnected, &loop, [this] { closed(); });
        QObject::connect(m_socket, &QAbstractSocket::errorOccurred, &loop, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                closed();
            else
                fail(m_begun ? Failure::Lost : Failure::Unreachable);
        });
        const quint16 port = quint16(m_url.port(secure ? 443 : 80));
        if (secure) {
            auto* ssl = static_cast<QSslSocket*>(m_socket);
            QObject::connect(ssl, &QSslSocket::encrypted, &loop, [this] { send(); });
            ssl->connectToHostEncrypted(m_url.host(), port);
        } else {
            QObject::connect(m_socket, &QAbstractSocket::connected, &loop, [this] { send(); });
            m_socket->connectToHost(m_url.host(), port);
        }
        QElapsedTimer quiet; // since something last arrived
        quiet.start();
        m_quiet = &quiet;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stop && stop->load())
                fail(Failure::Stopped);
            else if (total.elapsed() >= m_limits.totalMs)
                fail(m_begun ? Failure::Lost : Failure::Unreachable);
            else if (quiet.elapsed() >= m_limits.connectMs)
                // Nothing came for the stall time: before the answer, the server is out of reach.
                fail(m_begun ? Failure::Stalled : Failure::Unreachable);
        });
        watch.start(20);
        if (m_end == End::Open)
            loop.exec();
        watch.stop();
        QObject::disconnect(m_socket, nullptr, &loop, nullptr);
        m_socket->abort();
        m_socket = nullptr;
        m_loop = nullptr;
        return m_end;
    }

    QUrl location() const { return m_location; }

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    void send()
    {
        QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty() || !target.startsWith('/'))
            target.prepend('/');
        QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\nHost: " +
                          m_url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8() +
                          "\r\nConnection: close\r\n";
        bool agent = false;
        for (const auto& [name, value] : m_request.headers) {
            head += name + ": " + value + "\r\n";
            agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        }
        if (!agent)
            head += "User-Agent: Mozilla/5.0\r\n";
        const bool withBody = m_method == "POST";
        if (withBody)
            head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
        head += "\r\n";
        m_socket->write(head);
        if (withBody)
            m_socket->write(m_request.body);
    }

    void heard()
    {
        m_begun = true;
        m_quiet->restart();
    }

    // Reads what has arrived, as far as it goes.
    void pump()
    {
        if (m_end != End::Open)
            return;
        if (m_socket->bytesAvailable() > 0)
            heard();
        while (m_end == End::Open) {
            switch (m_state) {
            case State::StatusLine:
            case State::Headers:
            case State::ChunkSize:
            case State::ChunkEnd:
            case State::Trailer: {
                QByteArray line;
                if (!readLine(line))
                    return;
                takeLine(line);
                break;
            }
            case State::Body:
            case State::ChunkData: {
                const qint64 want = m_left < 0 ? kReadBuffer : std::min(m_left, kReadBuffer);
                const QByteArray chunk = m_socket->read(want);
                if (chunk.isEmpty())
                    return;
                if (m_left > 0)
                    m_left -= chunk.size();
                take(chunk);
                if (m_end == End::Open && m_left == 0) {
                    if (m_state == State::Body)
                        answered();
                    else
                        m_state = State::ChunkEnd;
                }
                break;
            }
            }
        }
    }

    // A line of the head or of the chunk framing; false when it has not come whole yet.
    bool readLine(QByteArray& line)
    {
        if (!m_socket->canReadLine()) {
            // A line longer than the socket holds is not one an answer sends.
            if (m_socket->bytesAvailable() >= kReadBuffer)
                fail(Failure::TooLarge);
            return false;
        }
        line = m_socket->readLine(kReadBuffer);
        // The head and the trailer lines count against their bound; the chunk framing is bounded
        // by the body it frames.
        if (m_state == State::StatusLine || m_state == State::Headers || m_state == State::Trailer)
            m_headBytes += line.size();
        if (m_headBytes > kMaxHead)
            fail(Failure::TooLarge);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return m_end == End::Open;
    }

    void takeLine(const QByteArray& line)
    {
        switch (m_state) {
        case State::StatusLine: {
            // "HTTP/1.1 200 OK"
            const QList<QByteArray> parts = line.split(' ');
            bool ok = false;
            const int status = parts.size() >= 2 && parts[0].startsWith("HTTP/1.") ? parts[1].toInt(&ok) : 0;
            if (!ok || status < 100 || status > 999)
                return fail(Failure::Lost);
            m_answer.status = status;
            m_length = -1;
            m_chunked = false;
            m_location.clear();
            m_state = State::Headers;
            return;
        }
        case State::Headers: {
            if (!line.isEmpty()) {
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    return fail(Failure::Lost);
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length") {
                    bool ok = false;
                    m_length = value.toLongLong(&ok);
                    if (!ok || m_length < 0)
                        return fail(Failure::Lost);
                } else if (name == "transfer-encoding") {
                    m_chunked = value.toLower().contains("chunked");
                } else if (name == "location") {
                    m_location = m_url.resolved(QUrl::fromEncoded(value));
                }
                return;
            }
            return headEnded();
        }
        case State::ChunkSize: {
            bool ok = false;
            const qint64 size = line.left(line.indexOf(';')).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return fail(Failure::Lost);
            m_left = size;
            m_state = size == 0 ? State::Trailer : State::ChunkData;
            return;
        }
        case State::ChunkEnd:
            if (!line.isEmpty())
                return fail(Failure::Lost);
            m_state = State::ChunkSize;
            return;
        case State::Trailer:
            if (line.isEmpty())
                answered();
            return;
        case State::Body:
        case State::ChunkData:
            return;
        }
    }

    bool success() const { return m_answer.status >= 200 && m_answer.status < 300; }

    void headEnded()
    {
        const int status = m_answer.status;
        if (status < 200) {
            // "100 Continue" and its kin come before the answer.
            m_state = State::StatusLine;
            return;
        }
        if (isRedirect(status) && m_request.followRedirects && m_location.isValid()) {
            m_end = End::Redirected;
            return m_loop->quit();
        }
        if (!success()) {
            // An error status, a password asked for, a redirect not followed: the status says all
            // there is to say; the body is not read.
            return fail(Failure::Status);
        }
        if (m_request.statusOnly) {
            m_end = End::Answered;
            return m_loop->quit();
        }
        // A final answer that announces more than the bound is refused before its body is read.
        if (m_length > m_limits.maxBytes)
            return fail(Failure::TooLarge);
        if (status == 204 || m_method == "HEAD")
            return answered();
        if (m_chunked) {
            m_state = State::ChunkSize;
        } else {
            m_state = State::Body;
            m_left = m_length; // -1: to the connection's end
            if (m_left == 0)
                answered();
        }
    }

    // Bytes of the final answer's body.
    void take(const QByteArray& chunk)
    {
        m_answer.received += chunk.size();
        m_answer.body += chunk;
        if (m_answer.body.size() > m_limits.maxBytes)
            return fail(Failure::TooLarge);
        if (m_request.progress)
            m_request.progress(m_answer.body.size(), m_chunked ? -1 : m_length);
    }

    void closed()
    {
        if (m_end != End::Open)
            return;
        pump();
        if (m_end != End::Open)
            return;
        // A body without a length ends with its connection; anything else cut short is lost.
        if (m_state == State::Body && m_left < 0)
            return answered();
        fail(m_begun ? Failure::Lost : Failure::Unreachable);
    }

    void answered()
    {
        if (m_end != End::Open)
            return;
        m_end = End::Answered;
        m_loop->quit();
    }

    void fail(Failure why)
    {
        if (m_end != End::Open)
            return;
        m_answer.failure = why;
        m_end = End::Failed;
        if (m_loop)
            m_loop->quit();
    }

    const Request& m_request;
    const QUrl m_url;
    const QByteArray m_method;
    const Limits& m_limits;
    Answer& m_answer;
    QTcpSocket* m_socket = nullptr;
    QEventLoop* m_loop = nullptr;
    QElapsedTimer* m_quiet = nullptr;
    End m_end = End::Open;
    State m_state = State::StatusLine;
    bool m_begun = false; // some of the answer has arrived
    qint64 m_headBytes = 0;
    qint64 m_length = -1; // the length the answer announced, -1 for none
    bool m_chunked = false;
    qint64 m_left = -1; // what is still to come of the body or of its chunk, -1 to the end
    QUrl m_location;
};

} // namespace

Answer fetch(const Request& r, const Limits& limits, const std::atomic_bool* stop)
{
    Answer answer;
    if (stop && stop->load()) {
        answer.failure = Failure::Stopped;
        return answer;
    }
    QElapsedTimer total;
    total.start();
    QUrl url = r.url;
    QByteArray method = r.method;
    for (int hop = 0;; ++hop) {
        const QString scheme = url.scheme();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
            answer.failure = hop == 0 ? Failure::Unreachable : Failure::Status;
            return answer;
        }
        answer.body.clear();
        answer.status = 0;
        Exchange exchange(r, url, method, limits, answer);
        const Exchange::End end = exchange.run(stop, total);
        if (end == Exchange::End::Answered) {
            answer.ok = true;
            answer.failure = Failure::None;
            if (r.statusOnly)
                answer.body.clear();
            return answer;
        }
        if (end == Exchange::End::Failed) {
            answer.body.clear();
            return answer;
        }
        // A redirect: followed no more than ten times, and never from an encrypted page to one
        // that is not.
        const QUrl next = exchange.location();
        if (hop + 1 > kMaxRedirects || (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
            answer.failure = Failure::Status;
            return answer;
        }
        if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && method == "POST"))
            method = "GET";
        url = next;
    }
}

} // namespace HttpClient
