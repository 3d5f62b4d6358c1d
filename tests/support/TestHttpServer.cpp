#include "support/TestHttpServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

TestHttpServer::TestHttpServer()
    : m_server(std::make_unique<QTcpServer>())
{
    listen();
}

// The server is configured fully before it is stored and listening starts; an unreadable
// certificate or key stops the whole test run through qFatal.
TestHttpServer::TestHttpServer(const QString& certificate, const QString& key)
    : m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificate);
    QFile keyFile(key);
    if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        qFatal("the test server's certificate or key cannot be read");
    tls.setLocalCertificateChain(chain);
    // The key bytes are read as a PEM RSA key, so a key of another algorithm gives a null key.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    // The server never asks clients for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

void TestHttpServer::listen()
{
    // No port is named, so the system picks a free one; port() and url() read it back.
    if (!m_server->listen(QHostAddress::LocalHost))
        qFatal("the test server could not listen on 127.0.0.1");
    // The loop takes every connection waiting, since one signal can stand for several.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            ++m_connections;
            // A request may come in several pieces, so take runs on each readyRead and keeps what
            // has come so far.
            connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            // Bytes that came before the readyRead connection was made raise no new signal, so
            // they are taken now.
            if (s->bytesAvailable() > 0)
                take(s);
        }
    });
}

QList<QByteArray> TestHttpServer::paths() const
{
    QList<QByteArray> out;
    for (const Received& r : received)
        out << r.path;
    return out;
}

// For "GET /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", end is the index of the blank line, and
// the request is complete only once end + 4 + 3 bytes are held.
void TestHttpServer::take(QTcpSocket* s)
{
    QByteArray& buffer = m_buffers[s];
    buffer += s->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Received r;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // The request line is split on spaces: the first word is the method and the second the path,
    // query included, which is the key into queued and replies.
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    qsizetype length = 0;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Header names are compared lowercased, so their case in the request does not matter;
        // headers not named here are read past.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "accept")
            r.accept = value;
        else if (name == "content-type")
            r.contentType = value;
        else if (name == "authorization")
            r.authorization = value;
        else if (name == "content-length")
            length = value.toLongLong();
    }
    if (buffer.size() < end + 4 + length)
        return;
    r.body = buffer.mid(end + 4, length);
    // Dropping the buffer lets a kept-open connection begin its next request with nothing left
    // over.
    m_buffers.remove(s);
    received << r;
    Reply reply;
    // A queued reply is used once and taken away; a reply in replies serves every request for its
    // path.
    if (!queued.value(r.path).isEmpty())
        reply = queued[r.path].takeFirst();
    else if (replies.contains(r.path))
        reply = replies.value(r.path);
    else
        reply.status = 404;
    // The request stays recorded, but the socket is left open with nothing sent.
    if (reply.hang)
        return;
    if (reply.delayMs > 0) {
        // The timer belongs to the socket, so a socket destroyed before the delay ends gets no
        // answer.
        QTimer::singleShot(reply.delayMs, s, [this, s, reply] { answer(s, reply); });
        return;
    }
    answer(s, reply);
}

void TestHttpServer::answer(QTcpSocket* s, const Reply& reply)
{
    if (!reply.raw.isEmpty()) {
        s->write(reply.raw);
        s->disconnectFromHost();
        return;
    }
    // There is no Content-Length and no "Connection: close", so the socket stays open for the next
    // request. A 10-byte body goes as "7\r\n" and 7 bytes, then "3\r\n" and 3 bytes, then
    // "0\r\n\r\n".
    if (reply.chunked) {
        // As most servers answer a page they make: in pieces, with the connection kept.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nTransfer-Encoding: chunked\r\n" +
                         reply.headers + "\r\n";
        for (qsizetype at = 0; at < reply.body.size(); at += 7) {
            const QByteArray piece = reply.body.mid(at, 7);
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        out += "0\r\n\r\n";
        s->write(out);
        m_sent += reply.body.size();
        return;
    }
    // With dropAfter the full length is still announced: a 10-byte body with dropAfter 4 announces
    // 10, sends 4, then aborts.
    const qint64 announced = reply.claimedLength >= 0 ? reply.claimedLength : reply.body.size();
    QByteArray body = reply.body;
    if (reply.dropAfter >= 0)
        body.truncate(reply.dropAfter);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    if (!reply.endless)
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    head += reply.headers + "Connection: close\r\n\r\n";
    if (reply.trickleMs > 0) {
        s->write(head);
        auto* timer = new QTimer(s);
        // The lambda is copied and is not mutable, so the position is shared through a pointer and
        // survives from tick to tick.
        auto at = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, s, [this, s, timer, body, at] {
            if (*at >= body.size()) {
                timer->stop();
                s->disconnectFromHost();
                return;
            }
            s->write(body.mid((*at)++, 1));
            ++m_sent;
        });
        timer->start(reply.trickleMs);
        return;
    }
    s->write(head + body);
    // m_sent counts only body bytes, never the head.
    m_sent += body.size();
    if (reply.endless) {
        // More whenever the client has taken what was sent: bounded by what it reads, and by ten
        // minutes in case a client never stops.
        connect(s, &QTcpSocket::bytesWritten, s, [this, s] { stream(s); });
        QTimer::singleShot(600000, s, [s] { s->abort(); });
        stream(s);
        return;
    }
    if (reply.dropAfter >= 0) {
        // The flush pushes the cut body out before abort resets the connection, which would
        // otherwise throw unsent bytes away.
        s->flush();
        s->abort();
    } else if (reply.claimedLength < 0) {
        s->disconnectFromHost();
    }
}

void TestHttpServer::stream(QTcpSocket* s)
{
    static const QByteArray chunk(64 * 1024, 'x');
    // Up to four 64 KiB chunks, 256 KiB, are kept queued. Each bytesWritten tops them up, and
    // writing stops once the socket is no longer connected.
    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * chunk.size()) {
        s->write(chunk);
        m_sent += chunk.size();
    }
}
