#include "online/HttpClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QEventLoop>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <map>
#include <memory>
#include <vector>

// The exchange is libcurl's (HTTP/1.0 and 1.1, chunked bodies, content codings, keep-alive, TLS,
// proxies), driven from the calling thread's event loop through libcurl's socket interface. What
// the program adds is the bounds: every byte of every answer is counted as it arrives, whatever its
// status, through libcurl's header and write callbacks, and an error status ends the request at its
// head, before its body is read (Qt's network access layer takes in the body of an answer asking
// for a password, 401 or 407, whole, with nothing to count it by).

namespace HttpClient {

namespace {
// The most an answer's status line and header lines may take.
constexpr qint64 kMaxHead = 64 * 1024;
constexpr int kMaxRedirects = 10;

QMutex g_authoritiesLock;
QString g_authorities;

void startCurl()
{
    static const bool started = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(started);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The proxy for url when the environment names none (libcurl reads http_proxy, https_proxy,
// all_proxy and no_proxy itself): the desktop's settings, as Qt reads them. Empty for none.
QByteArray desktopProxy(const QUrl& url)
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return QByteArray();
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxies) {
        QByteArray scheme;
        if (p.type() == QNetworkProxy::HttpProxy)
            scheme = "http://";
        else if (p.type() == QNetworkProxy::Socks5Proxy)
            scheme = "socks5h://";
        else if (p.type() == QNetworkProxy::NoProxy)
            return QByteArray();
        else
            continue;
        QUrl proxy;
        proxy.setHost(p.hostName());
        proxy.setPort(p.port());
        proxy.setUserName(p.user());
        proxy.setPassword(p.password());
        return scheme + proxy.toEncoded().mid(2); // "//host:port" without its slashes
    }
    return QByteArray();
}

// One request, without following redirects, and the answer read from it.
class Transfer
{
public:
    enum class End { Open, Answered, Redirected, Failed };

    Transfer(const Request& request, const QUrl& url, const QByteArray& method, const Limits& limits,
             Answer& answer)
        : m_request(request), m_url(url), m_method(method), m_limits(limits), m_answer(answer)
    {
    }

    // Runs the transfer to its end; stop, the time left, the quiet and the rate are checked as it goes.
    End run(const std::atomic_bool* stop, QElapsedTimer& total)
    {
        startCurl();
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
        std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
        if (!easy || !multi) {
            fail(Failure::Unreachable);
            return m_end;
        }
        m_multi = multi.get();
        curl_slist* headers = nullptr;
        const auto freeHeaders = qScopeGuard([&] { curl_slist_free_all(headers); });
        if (!prepare(easy.get(), headers, total)) {
            fail(Failure::Unreachable);
            return m_end;
        }

        QEventLoop loop;
        m_loop = &loop;
        QTimer curlTimer; // when libcurl wants to be called without socket activity
        curlTimer.setSingleShot(true);
        m_curlTimer = &curlTimer;
        QObject::connect(&curlTimer, &QTimer::timeout, &loop, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Transfer::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Transfer::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);

        m_quiet.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stop && stop->load())
                fail(Failure::Stopped);
            else if (total.elapsed() >= m_limits.totalMs)
                fail(m_begun ? Failure::Lost : Failure::Unreachable);
            else if (m_quiet.elapsed() >= m_limits.connectMs)
                // Nothing came for the stall time: before the answer, the server is out of reach.
                fail(m_begun ? Failure::Stalled : Failure::Unreachable);
            else if (m_begun && m_window.elapsed() >= m_limits.rateWindowMs) {
                if (m_windowBytes * 1000 < m_limits.minBytesPerSecond * qint64(m_limits.rateWindowMs))
                    fail(Failure::TooSlow);
                m_windowBytes = 0;
                m_window.restart();
            }
        });
        watch.start(20);
        curl_multi_add_handle(m_multi, easy.get());
        if (m_end == End::Open)
            loop.exec();
        watch.stop();
        curlTimer.stop();
        curl_multi_remove_handle(m_multi, easy.get());
        m_watches.clear();
        m_retired.clear();
        m_loop = nullptr;
        m_curlTimer = nullptr;
        return m_end;
    }

    QUrl location() const { return m_location; }

private:
    bool prepare(CURL* e, curl_slist*& headers, const QElapsedTimer& total)
    {
        m_target = m_url.toEncoded(QUrl::RemoveFragment);
        bool ok = curl_easy_setopt(e, CURLOPT_URL, m_target.constData()) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
        if (!ok)
            return false;
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // A request given up while its name is being looked up ends at once, the look-up left to
        // finish on its own thread, instead of waiting for it.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        // The program's own time-outs end a request; libcurl's are a backstop.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(m_limits.connectMs));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, m_limits.totalMs - total.elapsed()) + 1000));
        // Compressed answers are welcome; what the bound counts is the body once decoded.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        // A proxy's answer to a tunnel request is not the server's.
        curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            QMutexLocker locked(&g_authoritiesLock);
            if (!g_authorities.isEmpty()) {
                m_authorities = QFile::encodeName(g_authorities);
                curl_easy_setopt(e, CURLOPT_CAINFO, m_authorities.constData());
                curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
                curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, m_authorities.constData());
            }
        }
        const QByteArray proxy = desktopProxy(m_url);
        if (!proxy.isEmpty()) {
            m_proxy = proxy;
            curl_easy_setopt(e, CURLOPT_PROXY, m_proxy.constData());
        }
        bool agent = false;
        for (const auto& [name, value] : m_request.headers) {
            headers = curl_slist_append(headers, QByteArray(name + ": " + value).constData());
            agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        }
        // The body goes with the request, never after a wait for "100 Continue".
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
        if (!agent)
            curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0");
        if (m_method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_request.body.constData());
        } else if (m_method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (m_method != "GET") {
            m_customMethod = m_method;
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_customMethod.constData());
        }
        return true;
    }

    // libcurl's wishes for a socket: to be told when it can be read or written, or no more.
    static int onSocket(CURL*, curl_socket_t s, int what, void* self, void*)
    {
        auto* t = static_cast<Transfer*>(self);
        if (what == CURL_POLL_REMOVE) {
            auto found = t->m_watches.find(s);
            if (found != t->m_watches.end()) {
                t->retire(found->second.read);
                t->retire(found->second.write);
                t->m_watches.erase(found);
            }
            return 0;
        }
        Watch& w = t->m_watches[s];
        t->watch(w.read, s, QSocketNotifier::Read, what & CURL_POLL_IN);
        t->watch(w.write, s, QSocketNotifier::Write, what & CURL_POLL_OUT);
        return 0;
    }

    static int onTimer(CURLM*, long ms, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        if (!t->m_curlTimer)
            return 0;
        if (ms < 0)
            t->m_curlTimer->stop();
        else
            t->m_curlTimer->start(int(ms));
        return 0;
    }

    void watch(std::unique_ptr<QSocketNotifier>& n, curl_socket_t s, QSocketNotifier::Type type, bool wanted)
    {
        if (!wanted) {
            if (n)
                n->setEnabled(false);
            return;
        }
        if (!n) {
            n = std::make_unique<QSocketNotifier>(qintptr(s), type);
            const int event = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            QObject::connect(n.get(), &QSocketNotifier::activated, m_loop, [this, s, event] { act(s, event); });
        }
        n->setEnabled(true);
    }

    // A notifier libcurl no longer wants: its signal may be running, so it is kept, silent, to the end.
    void retire(std::unique_ptr<QSocketNotifier>& n)
    {
        if (!n)
            return;
        n->setEnabled(false);
        QObject::disconnect(n.get(), nullptr, nullptr, nullptr);
        m_retired.push_back(std::move(n));
    }

    void act(curl_socket_t s, int event)
    {
        if (m_end != End::Open)
            return;
        int running = 0;
        curl_multi_socket_action(m_multi, s, event, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
            if (message->msg == CURLMSG_DONE)
                done(message->data.result);
    }

    void heard(qint64 bytes)
    {
        if (!m_begun) {
            m_begun = true;
            m_window.start();
        }
        m_windowBytes += bytes;
        m_quiet.restart();
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t length = size * count;
        return t->takeHeader(QByteArray(data, qsizetype(length))) ? length : 0;
    }

    // A line of an answer's head; false ends the transfer.
    bool takeHeader(QByteArray line)
    {
        if (m_end != End::Open)
            return false;
        heard(line.size());
        m_headBytes += line.size();
        if (m_headBytes > kMaxHead) {
            fail(Failure::TooLarge);
            return false;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // "HTTP/1.1 200 OK": a new answer (after a "100 Continue", a new status).
            const QList<QByteArray> parts = line.split(' ');
            m_answer.status = parts.size() >= 2 ? parts[1].toInt() : 0;
            m_length = -1;
            m_location.clear();
            return true;
        }
        if (line.isEmpty())
            return headEnded();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return true;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            m_length = ok ? length : -1;
        } else if (name == "location") {
            m_location = m_url.resolved(QUrl::fromEncoded(value));
        }
        return true;
    }

    bool success() const { return m_answer.status >= 200 && m_answer.status < 300; }

    // The head of an answer has ended: whether its body is to be read.
    bool headEnded()
    {
        const int status = m_answer.status;
        if (status < 200)
            return true; // "100 Continue" and its kin come before the answer
        if (isRedirect(status) && m_request.followRedirects && m_location.isValid()) {
            m_end = End::Redirected;
            return false;
        }
        if (!success()) {
            // An error status, a password asked for, a redirect not followed: the status says all
            // there is to say; the body is not read.
            fail(Failure::Status);
            return false;
        }
        if (m_request.statusOnly) {
            m_end = End::Answered;
            return false;
        }
        // A final answer that announces more than the bound is refused before its body is read.
        if (m_length > m_limits.maxBytes) {
            fail(Failure::TooLarge);
            return false;
        }
        return true;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t length = size * count;
        return t->takeBody(data, qsizetype(length)) ? length : 0;
    }

    // Bytes of the final answer's body; false ends the transfer.
    bool takeBody(const char* data, qsizetype length)
    {
        if (m_end != End::Open)
            return false;
        heard(length);
        m_answer.received += length;
        if (m_answer.body.size() + length > m_limits.maxBytes) {
            fail(Failure::TooLarge);
            return false;
        }
        m_answer.body.append(data, length);
        if (m_request.progress)
            m_request.progress(m_answer.body.size(), m_length);
        return true;
    }

    void done(CURLcode result)
    {
        if (m_end == End::Open) {
            switch (result) {
            case CURLE_OK:
                if (success())
                    m_end = End::Answered;
                else
                    fail(Failure::Status);
                break;
            case CURLE_FILESIZE_EXCEEDED:
                fail(Failure::TooLarge);
                break;
            case CURLE_OPERATION_TIMEDOUT:
                fail(m_begun ? Failure::Stalled : Failure::Unreachable);
                break;
            case CURLE_ABORTED_BY_CALLBACK:
                fail(Failure::Stopped);
                break;
            default:
                // Refused, not found, a certificate that does not hold, a proxy that would not
                // pass it on: nothing of the server's answer came. Anything cut short after it began
                // (a broken connection, framing that does not hold, a coding that cannot be read)
                // is lost.
                fail(m_begun ? Failure::Lost : Failure::Unreachable);
                break;
            }
        }
        if (m_loop)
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

    struct Watch
    {
        std::unique_ptr<QSocketNotifier> read, write;
    };

    const Request& m_request;
    const QUrl m_url;
    const QByteArray m_method;
    const Limits& m_limits;
    Answer& m_answer;
    QByteArray m_target, m_proxy, m_authorities, m_customMethod; // kept while libcurl holds them
    CURLM* m_multi = nullptr;
    QEventLoop* m_loop = nullptr;
    QTimer* m_curlTimer = nullptr;
    std::map<curl_socket_t, Watch> m_watches;
    std::vector<std::unique_ptr<QSocketNotifier>> m_retired;
    QElapsedTimer m_quiet;  // since something last arrived
    QElapsedTimer m_window; // the rate's window, from the answer's beginning
    qint64 m_windowBytes = 0;
    End m_end = End::Open;
    bool m_begun = false; // some of the answer has arrived
    qint64 m_headBytes = 0;
    qint64 m_length = -1; // the length the answer announced, -1 for none
    QUrl m_location;
};

} // namespace

void setTrustedAuthorities(const QString& pemFile)
{
    QMutexLocker locked(&g_authoritiesLock);
    g_authorities = pemFile;
}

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
        Transfer transfer(r, url, method, limits, answer);
        const Transfer::End end = transfer.run(stop, total);
        if (end == Transfer::End::Answered) {
            answer.ok = true;
            answer.failure = Failure::None;
            if (r.statusOnly)
                answer.body.clear();
            return answer;
        }
        if (end == Transfer::End::Failed) {
            answer.body.clear();
            return answer;
        }
        // A redirect: followed no more than ten times, and never from an encrypted page to one
        // that is not.
        const QUrl next = transfer.location();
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
