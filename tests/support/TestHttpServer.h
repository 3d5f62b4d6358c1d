#pragma once
// A small HTTP server on 127.0.0.1 for the tests of online code: it records what it receives and
// answers each path as told (a status, a body, extra headers, a hang, a huge announced length, a
// connection dropped part-way, an endless body, a trickle, a chunked body on a connection kept open
// for the next request as most servers answer, or bytes as given), over TLS when given a
// certificate.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <memory>

class QTcpSocket;

class TestHttpServer : public QObject
{
public:
    struct Received
    {
        QByteArray method, path, accept, contentType, authorization, body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray body{};
        bool hang = false;         // accept and never answer
        qint64 claimedLength = -1; // announce this length (a huge answer)
        QByteArray headers{};      // extra header lines, each ending in "\r\n"
        qint64 dropAfter = -1;     // send this many bytes of the body, then drop the connection
        int delayMs = 0;           // answer this much later
        bool endless = false;      // after the body, send bytes for as long as the client reads (no length)
        int trickleMs = 0;         // send the body one byte at a time, one every trickleMs
        bool chunked = false;      // send the body in chunks, keeping the connection for the next request
        QByteArray raw{};          // send these bytes as they are instead, then close
    };
    QList<Received> received;
    // Answers by path (with its query); a path not named gets 404.
    QHash<QByteArray, Reply> replies;
    // Answers given once each, in order, before those of replies (a page that changes between
    // two requests).
    QHash<QByteArray, QList<Reply>> queued;

    TestHttpServer();
    // Over TLS, with the certificate and key in these PEM files.
    TestHttpServer(const QString& certificate, const QString& key);
    quint16 port() const { return m_server->serverPort(); }
    QByteArray url() const
    {
        return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + QByteArray::number(port());
    }
    // Connections accepted so far (a client that keeps its connection makes one for many requests).
    int connections() const { return m_connections; }
    // The paths received, in order.
    QList<QByteArray> paths() const;
    // Bytes of bodies sent so far, over all answers.
    qint64 bodyBytesSent() const { return m_sent; }

private:
    void take(QTcpSocket* s);
    void answer(QTcpSocket* s, const Reply& reply);
    void stream(QTcpSocket* s);

    void listen();

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    int m_connections = 0;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    qint64 m_sent = 0;
};
