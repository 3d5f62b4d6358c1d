// The requests to the vendor's server against servers on 127.0.0.1 answering as real ones do and as
// broken or hostile ones do: each shape of answer with its outcome, a connection kept for the next
// request, a real proxy (tinyproxy) for plain and encrypted requests, and TLS checked against a
// certificate authority of the test's own.
#include "online/HttpClient.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using F = HttpClient::Failure;

// Runs openssl with args in dir; false when it failed.
bool openssl(const QString& dir, const QStringList& args)
{
    // The process runs with dir as its working directory, so the bare file names in args (ca.key,
    // ca.pem, file.csr and the like) are read and written inside the test's temporary directory.
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("openssl", args);
    // Waits at most 60 seconds; a timeout, a crash or any nonzero exit code all give false, and
    // openssl's own output is never read, so callers learn only success or failure.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// Each case starts its own TestHttpServer and calls HttpClient::fetch against it; initTestCase
// must run first, because every encrypted case relies on the authority it makes and installs.
class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void shapes_data();
    void shapes();
    void keptConnection_servesTheNextRequest();
    void stopFlag_endsATrickleAtOnce();
    void throughARealProxy_plainAndEncrypted();
    void tls_data();
    void tls();
    void redirects_neverFromEncryptedToPlain();

private:
    // A certificate signed by the test's own authority for name (an address or a host name),
    // valid for days (negative: expired), or self-signed; its files' paths.
    QPair<QString, QString> certificate(const QString& file, const QString& san, int days, bool selfSigned);
    // Holds every generated key, certificate, signing request, proxy configuration and log for the
    // whole run; it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the authority's certificate; its key ca.key lies beside it in m_dir, and
    // certificate() signs with both by their bare names.
    QString m_authority;
};

void TestHttpClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A QSKIP in initTestCase skips every case, so without openssl none of them run, not only the
    // encrypted ones.
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        QSKIP("openssl is not installed");
    // The authority is self-signed, valid for two days, and its key is left unencrypted (-nodes),
    // so the later signing steps need no passphrase.
    QVERIFY(openssl(m_dir.path(), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                   "/CN=Quillet Test CA", "-keyout", "ca.key", "-out", "ca.pem"}));
    m_authority = m_dir.filePath("ca.pem");
    // Installed before any case runs, so each later encrypted fetch is judged against this
    // authority alone; the self-signed row in tls() is expected to fail because its certificate is
    // not signed by it.
    HttpClient::setTrustedAuthorities(m_authority);
}

QPair<QString, QString> TestHttpClient::certificate(const QString& file, const QString& san, int days,
                                                    bool selfSigned)
{
    const QString dir = m_dir.path();
    // The .ext file carries the subjectAltName for the signing step, which takes it through
    // -extfile; the self-signed branch passes the same name with -addext and does not read this
    // file.
    QFile ext(m_dir.filePath(file + ".ext"));
    // Every failure returns an empty pair, which callers catch by checking that pem is empty.
    if (!ext.open(QIODevice::WriteOnly))
        return {};
    ext.write("subjectAltName=" + san.toUtf8() + "\n");
    ext.close();
    const QString key = file + ".key", pem = file + ".pem";
    if (selfSigned) {
        // One req -x509 call makes the key and a certificate signed by that key itself, with no
        // authority involved.
        if (!openssl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", QString::number(days), "-subj",
                           "/CN=" + file, "-addext", "subjectAltName=" + san, "-keyout", key, "-out", pem}))
            return {};
    } else if (!openssl(dir, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + file, "-keyout", key, "-out",
                              file + ".csr"}) ||
               !openssl(dir, {"x509", "-req", "-in", file + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                              "-CAcreateserial", "-days", QString::number(days), "-extfile", file + ".ext", "-out",
                              pem})) {
        return {};
    }
    // Absolute paths, certificate first and key second, the order in which TestHttpServer's
    // constructor is given them.
    return {m_dir.filePath(pem), m_dir.filePath(key)};
}

void TestHttpClient::shapes_data()
{
    // Each row gives the bytes the server sends, or a keyword that shapes() turns into a
    // TestHttpServer::Reply, then whether fetch should succeed, the expected Failure as an int,
    // and the expected body.
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("body");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // A 5-byte chunk "hello" and a 6-byte chunk " world" join into the 11-byte body, and the
    // zero-size chunk ends it.
    QTest::newRow("chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n" << true
                             << int(F::None) << QByteArray("hello world");
    QTest::newRow("chunked with extensions")
        << ok + "Transfer-Encoding: chunked\r\n\r\n5;a=b\r\nhello\r\n6;c\r\n world\r\n0\r\n\r\n" << true
        << int(F::None) << QByteArray("hello world");
    // Content-Length 3 alone would cut the body to "hel"; the whole 5-byte chunk is expected, so
    // Transfer-Encoding must outrank the length.
    QTest::newRow("chunked with a length too (the chunks win)")
        << ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" << true
        << int(F::None) << QByteArray("hello");
    // Without the zero-size chunk the stream ends mid-message: the partial "hello" is dropped and
    // the outcome is Lost, not a short body.
    QTest::newRow("chunked, the last chunk missing")
        << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n" << false << int(F::Lost) << QByteArray();
    // Content-Length 31 counts the coded bytes that follow, while the expected body is the 11-byte
    // decoded text.
    QTest::newRow("gzip coded") << ok + "Content-Encoding: gzip\r\nContent-Length: 31\r\n\r\n" +
                                       QByteArray::fromHex("1f8b0800000000000203cb48cdc9c95728cf2fca49010085114a0d0b000000")
                                << true << int(F::None) << QByteArray("hello world");
    // An unknown content coding, like an unknown transfer coding in the next row, is expected to
    // fail as Lost rather than hand back the raw bytes.
    QTest::newRow("a coding nobody knows") << ok + "Content-Encoding: xyz\r\nContent-Length: 5\r\n\r\nhello" << false
                                           << int(F::Lost) << QByteArray();
    QTest::newRow("an unknown transfer coding")
        << ok + "Transfer-Encoding: xchunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" << false << int(F::Lost) << QByteArray();
    // With no length and no chunks, the body runs until the server closes the connection, and all
    // of it is expected.
    QTest::newRow("HTTP/1.0 without a length") << QByteArray("HTTP/1.0 200 OK\r\n\r\nto the connection's end") << true
                                               << int(F::None) << QByteArray("to the connection's end");
    // The interim 100 answer is passed over, and the 200 after it gives the result.
    QTest::newRow("100 Continue first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + ok +
                                               "Content-Length: 2\r\n\r\nok"
                                        << true << int(F::None) << QByteArray("ok");
    // A 204 carries no body, so the 5 declared bytes are expected to be ignored while the answer
    // still counts as ok.
    QTest::newRow("204 with a body") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello")
                                     << true << int(F::None) << QByteArray();
    // A 304 counts as a Status failure, not a success, and its body is not returned either.
    QTest::newRow("304 with a body") << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\nhello")
                                     << false << int(F::Status) << QByteArray();
    // The explicit size keeps the embedded NUL, where a plain C string would stop.
    QTest::newRow("NUL in a header") << ok + QByteArray("X-A: a\0b\r\nContent-Length: 2\r\n\r\nok", 34) << false
                                     << int(F::Lost) << QByteArray();
    // Not an answer this client speaks: as if no server had answered.
    QTest::newRow("HTTP/1.9") << QByteArray("HTTP/1.9 200 OK\r\nContent-Length: 2\r\n\r\nok") << false
                              << int(F::Unreachable) << QByteArray();
    // A 70 KiB header line, which is expected to end as TooLarge rather than be read through to
    // its end.
    QTest::newRow("a header over the bound") << ok + "X-Big: " + QByteArray(70 * 1024, 'h') +
                                                    "\r\nContent-Length: 2\r\n\r\nok"
                                             << false << int(F::TooLarge) << QByteArray();
    // 99999999999 is far past the 1 MiB bound given in shapes() and past 32-bit range; the
    // declared length alone must bring TooLarge.
    QTest::newRow("a declared length over the bound")
        << ok + "Content-Length: 99999999999\r\n\r\nhello" << false << int(F::TooLarge) << QByteArray();
    // Served by the test server's own shapes.
    QTest::newRow("endless 401") << QByteArray("endless 401") << false << int(F::Status) << QByteArray();
    QTest::newRow("endless 407") << QByteArray("endless 407") << false << int(F::Status) << QByteArray();
    QTest::newRow("endless 500") << QByteArray("endless 500") << false << int(F::Status) << QByteArray();
    QTest::newRow("endless 200") << QByteArray("endless 200") << false << int(F::TooLarge) << QByteArray();
    QTest::newRow("a trickle under the minimum rate") << QByteArray("trickle") << false << int(F::TooSlow)
                                                      << QByteArray();
    QTest::newRow("a redirect to file:") << QByteArray("to file") << false << int(F::Status) << QByteArray();
    // The server redirects /page to itself without end, so only the client's own redirect limit
    // stops it, reported as Status.
    QTest::newRow("eleven redirects") << QByteArray("redirect loop") << false << int(F::Status) << QByteArray();
    QTest::newRow("a server that never answers") << QByteArray("hang") << false << int(F::Unreachable)
                                                 << QByteArray();
}

void TestHttpClient::shapes()
{
    QFETCH(QByteArray, shape);
    QFETCH(bool, ok);
    QFETCH(int, failure);
    QFETCH(QByteArray, body);
    // A new server for each row, so no connection or reply carries over from the row before.
    TestHttpServer server;
    TestHttpServer::Reply reply;
    HttpClient::Request request;
    request.url = QUrl(server.url() + "/page");
    request.followRedirects = true;
    HttpClient::Limits limits{1500, 8000, 1024 * 1024};
    // With one-second windows, the trickle row's rate is judged within the run, well before the
    // time limit.
    limits.rateWindowMs = 1000;
    if (shape.startsWith("endless ")) {
        // "endless 401" gives mid(8) == "401", so the status becomes 401.
        reply.status = shape.mid(8).toInt();
        reply.endless = true;
        // The challenge headers make 401 and 407 look like real demands for credentials; the
        // request carries none, so both rows expect Status.
        if (reply.status == 401)
            reply.headers = "WWW-Authenticate: Basic realm=\"x\"\r\n";
        else if (reply.status == 407)
            reply.headers = "Proxy-Authenticate: Basic realm=\"x\"\r\n";
    } else if (shape == "trickle") {
        reply.body = QByteArray(200, 't');
        // 200 bytes at 100 ms each would take 20 seconds.
        reply.trickleMs = 100; // ten bytes a second, under the 64 asked for
    } else if (shape == "to file") {
        reply.status = 302;
        reply.headers = "Location: file:///etc/passwd\r\n";
    } else if (shape == "redirect loop") {
        reply.status = 302;
        reply.headers = "Location: /page\r\n";
    } else if (shape == "hang") {
        reply.hang = true;
    } else {
        // Any other row's bytes are sent exactly as they stand, as the whole answer.
        reply.raw = shape;
    }
    server.replies["/page"] = reply;
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Answer answer = HttpClient::fetch(request, limits);
    // Gathers the answer's fields for the failure messages below; only the first 40 body bytes are
    // shown.
    const QString said = QString("ok %1, failure %2, status %3, received %4, body %5")
                             .arg(answer.ok)
                             .arg(int(answer.failure))
                             .arg(answer.status)
                             .arg(answer.received)
                             .arg(QString::fromLatin1(answer.body.left(40)));
    QVERIFY2(answer.ok == ok && int(answer.failure) == failure, qPrintable(said));
    QCOMPARE(answer.body, body);
    // Whatever came, no more than the bound and a socket's worth was taken in.
    QVERIFY2(answer.received <= limits.maxBytes + 64 * 1024, qPrintable(said));
    // Every row, the hanging server included, must end within totalMs plus two seconds, so no
    // answer may hold the client past its total limit.
    QVERIFY2(clock.elapsed() < limits.totalMs + 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpClient::keptConnection_servesTheNextRequest()
{
    // Chunked answers on a connection the server keeps, as most servers answer: the news and the
    // version one after the other.
    TestHttpServer server;
    // A Reply is built from {status, body}; chunked is set on it afterwards.
    server.replies["/dt/getmsg.asp"] = {200, "今天的消息：新项目上线"};
    server.replies["/dt/getmsg.asp"].chunked = true;
    server.replies["/dt/getdv1.asp"] = {200, "1.02"};
    server.replies["/dt/getdv1.asp"].chunked = true;
    // The third request repeats the first path on the same server, so a reply left over or out of
    // step on a kept connection would show up as a wrong body.
    for (const QByteArray path : {"/dt/getmsg.asp", "/dt/getdv1.asp", "/dt/getmsg.asp"}) {
        HttpClient::Request request;
        request.url = QUrl(server.url() + path);
        request.method = "POST";
        request.body = "myid=120";
        const HttpClient::Answer answer = HttpClient::fetch(request);
        QVERIFY2(answer.ok, qPrintable(QString::number(int(answer.failure))));
        QCOMPARE(answer.body, server.replies[path].body);
    }
    // Exactly three requests arrived, so there were no retries or repeats, and the middle one's
    // body shows the POST body was sent with it.
    QCOMPARE(server.received.size(), 3);
    QCOMPARE(server.received[1].body, QByteArray("myid=120"));
}

void TestHttpClient::stopFlag_endsATrickleAtOnce()
{
    TestHttpServer server;
    server.replies["/slow"] = {200, QByteArray(1000, 's')};
    // 1000 bytes at 50 ms each would take about 50 seconds to arrive in full.
    server.replies["/slow"].trickleMs = 50;
    std::atomic_bool stop{false};
    // Sets the flag after 300 ms; fetch must return Stopped within one second in all, long before
    // the trickle would end.
    QTimer::singleShot(300, [&] { stop = true; });
    QElapsedTimer clock;
    clock.start();
    HttpClient::Request request;
    request.url = QUrl(server.url() + "/slow");
    // Default limits ({}); the third argument is the flag that fetch watches.
    const HttpClient::Answer answer = HttpClient::fetch(request, {}, &stop);
    QCOMPARE(answer.failure, F::Stopped);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpClient::throughARealProxy_plainAndEncrypted()
{
    if (QStandardPaths::findExecutable("tinyproxy").isEmpty())
        QSKIP("tinyproxy is not installed");
    // A port for the proxy: one the system has just given and taken back.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The probe closes at the end of this block, leaving the port free for the proxy, though
        // another process could take it in between.
        port = probe.serverPort();
    }
    const QString log = m_dir.filePath("proxy.log");
    QFile conf(m_dir.filePath("tinyproxy.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QString("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nLogFile \"%2\"\nLogLevel Connect\n"
                       "MaxClients 10\nDisableViaHeader Yes\n")
                   .arg(port)
                   .arg(log)
                   .toUtf8());
    conf.close();
    QProcess proxy;
    // -d keeps the proxy in the foreground, so it remains this QProcess's child and terminate()
    // reaches it.
    proxy.start("tinyproxy", {"-d", "-c", conf.fileName()});
    QVERIFY(proxy.waitForStarted());
    // Runs on every exit from the case, a failed QVERIFY included, so the proxy stops and later
    // cases no longer see the proxy variables.
    auto stopProxy = qScopeGuard([&] {
        proxy.terminate();
        proxy.waitForFinished(3000);
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
    });
    // Waits for the proxy to accept, trying up to 100 times (100 ms per try plus a 50 ms pause);
    // if it never does, the loop just ends and the fetch below fails.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            break;
        QTest::qWait(50);
    }
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port);
    qputenv("http_proxy", address);
    qputenv("https_proxy", address);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");

    TestHttpServer plain;
    plain.replies["/getip.asp"] = {200, "203.0.113.7"};
    HttpClient::Request request;
    request.url = QUrl(plain.url() + "/getip.asp");
    HttpClient::Answer answer = HttpClient::fetch(request);
    QVERIFY2(answer.ok, qPrintable(QString::number(int(answer.failure))));
    QCOMPARE(answer.body, QByteArray("203.0.113.7"));

    const auto [pem, key] = certificate("proxied", "IP:127.0.0.1", 2, false);
    QVERIFY(!pem.isEmpty());
    TestHttpServer tls(pem, key);
    tls.replies["/myup/myupwz.inf"] = {200, "version=1.02"};
    request.url = QUrl(tls.url() + "/myup/myupwz.inf");
    answer = HttpClient::fetch(request);
    QVERIFY2(answer.ok, qPrintable(QString::number(int(answer.failure))));
    QCOMPARE(answer.body, QByteArray("version=1.02"));

    // The proxy carried both: the plain one as a proxied GET, the encrypted one through a tunnel.
    QFile logged(log);
    QVERIFY(logged.open(QIODevice::ReadOnly));
    const QByteArray said = logged.readAll();
    // The log must show the plain request as a GET with the full URL and the encrypted one as a
    // CONNECT to the server's port.
    QVERIFY2(said.contains("GET http://127.0.0.1:" + QByteArray::number(plain.port()) + "/getip.asp"), said.constData());
    QVERIFY2(said.contains("CONNECT 127.0.0.1:" + QByteArray::number(tls.port())), said.constData());
}

void TestHttpClient::tls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    // tls() turns each kind into arguments for certificate(): a name, a validity in days, and
    // whether it is self-signed.
    QTest::newRow("signed by the authority, for this address") << "good" << true;
    QTest::newRow("self-signed") << "self" << false;
    QTest::newRow("expired") << "expired" << false;
    QTest::newRow("for another name") << "otherName" << false;
}

void TestHttpClient::tls()
{
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    const auto [pem, key] = certificate(kind, kind == "otherName" ? "DNS:other.example" : "IP:127.0.0.1",
                                        kind == "expired" ? -1 : 2, kind == "self");
    QVERIFY(!pem.isEmpty());
    TestHttpServer server(pem, key);
    server.replies["/page"] = {200, "secret page"};
    HttpClient::Request request;
    request.url = QUrl(server.url() + "/page");
    // Small limits are enough: the 11-byte body fits well within the 1024-byte bound.
    const HttpClient::Answer answer = HttpClient::fetch(request, {2000, 5000, 1024});
    QCOMPARE(answer.ok, ok);
    if (ok) {
        QCOMPARE(answer.body, QByteArray("secret page"));
    } else {
        // A rejected certificate shows as Unreachable, and an empty server.received shows that no
        // request reached the server.
        QCOMPARE(answer.failure, F::Unreachable);
        QVERIFY(server.received.isEmpty());
    }
}

void TestHttpClient::redirects_neverFromEncryptedToPlain()
{
    const auto [pem, key] = certificate("redirecting", "IP:127.0.0.1", 2, false);
    QVERIFY(!pem.isEmpty());
    TestHttpServer tls(pem, key);
    TestHttpServer plain;
    plain.replies["/page"] = {200, "plain page"};
    // /up points to the plain server's absolute URL, a move from encrypted to plain; /same is
    // relative and stays on the encrypted server.
    tls.replies["/up"] = {302, {}};
    tls.replies["/up"].headers = "Location: " + plain.url() + "/page\r\n";
    tls.replies["/same"] = {302, {}};
    tls.replies["/same"].headers = "Location: /page\r\n";
    tls.replies["/page"] = {200, "encrypted page"};
    HttpClient::Request request;
    request.followRedirects = true;
    request.url = QUrl(tls.url() + "/up");
    HttpClient::Answer answer = HttpClient::fetch(request);
    // The refused redirect ends as Status, and the plain server's empty log shows it was never
    // contacted.
    QCOMPARE(answer.failure, F::Status);
    QVERIFY(plain.received.isEmpty());
    request.url = QUrl(tls.url() + "/same");
    // A redirect that stays on the encrypted server is followed and yields its page.
    answer = HttpClient::fetch(request);
    QVERIFY(answer.ok);
    QCOMPARE(answer.body, QByteArray("encrypted page"));
}

// A QCoreApplication without a GUI supplies the event loop that the servers, sockets and timers in
// these cases rely on.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
