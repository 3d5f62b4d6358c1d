// The background information requests against a real HTTP server on 127.0.0.1 started by the
// test: what goes on the wire, what lands in the ip, failures, time-outs, stopping.
#include "online/SortU.h"
#include "support/TestHttpServer.h"

#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
using Server = TestHttpServer;

// Encodes with GB18030, which covers GB2312, so the news reply reaches the thread as the bytes a
// GB2312 server would send.
QByteArray gb2312(const QString& text)
{
    QStringEncoder encode("GB18030");
    return encode(text);
}

QStringList freshSlots()
{
    QStringList ip(10);
    ip[0] = "127.0.0.1";
    return ip;
}

// Runs the requests to their end, waiting without blocking this thread's server.
bool runToEnd(TSortThread& thread, int ms = 20000)
{
    // The spy's wait spins this thread's event loop, and that loop is what lets the in-process
    // server accept and answer while the thread runs.
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    return finished.wait(ms);
}
} // namespace

class TestSortU : public QObject
{
    Q_OBJECT
private slots:
    void fourRequests_onTheWire_andTheirSlots();
    void failures_data();
    void failures();
    void offline_noRequestAtAll();
    void serverThatNeverAnswers_endsOnItsOwnTimeOut();
    void stop_whileARequestHangs_endsAtOnce();
};

// The address page is the only GET with no body; the other three are POSTs carrying myid=120 and a
// gb2312 charset, taken in the fixed order of the paths list.
void TestSortU::fourRequests_onTheWire_andTheirSlots()
{
    Server server;
    qputenv("QUILLET_VENDOR_URL", server.url());
    server.replies["/getip.asp"] = {200,
                                    "<HTML><HEAD><TITLE>IP</TITLE></HEAD><BODY>\r\n  203.0.113.9 \r\n</BODY></HTML>"};
    server.replies["/dt/getmsg.asp"] = {200, gb2312("新项目上线了！\r\n第二行消息")};
    server.replies["/dt/getdv1.asp"] = {200, "1.2"};
    server.replies["/dt/getadurl2.asp"] = {200, "http://ad.quillet.example/a.htm"};
    QStringList ip = freshSlots();
    TSortThread thread(true, &ip);
    QVERIFY(runToEnd(thread));
    QCOMPARE(server.received.size(), 4);
    const QList<QByteArray> paths = {"/getip.asp", "/dt/getmsg.asp", "/dt/getdv1.asp", "/dt/getadurl2.asp"};
    for (int i = 0; i < 4; ++i) {
        const auto& r = server.received[i];
        QCOMPARE(r.path, paths[i]);
        QCOMPARE(r.method, i == 0 ? QByteArray("GET") : QByteArray("POST"));
        QCOMPARE(r.accept, QByteArray("text/html,*/*,exe/exe"));
        QCOMPARE(r.contentType, i == 0 ? QByteArray("application/x-www-form-urlencoded")
                                       : QByteArray("application/x-www-form-urlencoded; charset=gb2312"));
        QCOMPARE(r.body, i == 0 ? QByteArray() : QByteArray("myid=120"));
    }
    QCOMPARE(ip[0], QString("203.0.113.9"));
    QCOMPARE(ip[1], QString("新项目上线了！\r\n第二行消息")); // nothing trimmed, line breaks kept
    QCOMPARE(ip[2], QString("1.2"));
    QCOMPARE(ip[3], QString("http://ad.quillet.example/a.htm"));
    // Slots 4 to 9 are never written, so joined they stay empty.
    QVERIFY(ip.mid(4).join("").isEmpty());
}

void TestSortU::failures_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("newsStatus");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("news");
    QTest::newRow("empty page") << QByteArray("  \r\n ") << 200 << "127.0.0.0" << 4 << "消息";
    QTest::newRow("page failed") << QByteArray() << 200 << "127.0.0.0" << 4 << "消息";
    QTest::newRow("address inside tags") << QByteArray("<body><p>ip: <b>10.1.2.3</b></p></body>") << 200
                                         << "ip:  10.1.2.3" << 4 << "消息";
    // A 500 on the news request stops the work after two requests, so the version and link slots
    // stay empty.
    QTest::newRow("news fails: the work ends") << QByteArray("<body>1.1.1.1</body>") << 500 << "1.1.1.1" << 2 << "";
}

void TestSortU::failures()
{
    QFETCH(QByteArray, page);
    QFETCH(int, newsStatus);
    QFETCH(QString, address);
    QFETCH(int, requests);
    QFETCH(QString, news);
    Server server;
    qputenv("QUILLET_VENDOR_URL", server.url());
    // A null page stands for a 404; an empty but non-null page is still a 200.
    server.replies["/getip.asp"] = {page.isNull() ? 404 : 200, page};
    server.replies["/dt/getmsg.asp"] = {newsStatus, gb2312("消息")};
    server.replies["/dt/getdv1.asp"] = {200, "2"};
    server.replies["/dt/getadurl2.asp"] = {200, "http://ad.example/"};
    QStringList ip = freshSlots();
    TSortThread thread(true, &ip);
    QVERIFY(runToEnd(thread));
    QCOMPARE(server.received.size(), requests);
    QCOMPARE(ip[0], address);
    QCOMPARE(ip[1], news);
    if (requests == 2) {
        QVERIFY(ip[2].isEmpty());
        QVERIFY(ip[3].isEmpty());
    }
}

void TestSortU::offline_noRequestAtAll()
{
    // The port is bound and then released when the inner scope ends, so the later connection is
    // refused and no request can reach anything.
    quint16 closedPort;
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        closedPort = taken.serverPort();
    }
    qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:" + QByteArray::number(closedPort));
    QStringList ip = freshSlots();
    TSortThread thread(true, &ip);
    QVERIFY(runToEnd(thread, 10000));
    QCOMPARE(ip[0], QString()); // emptied, not "127.0.0.1"
    QVERIFY(ip[1].isEmpty() && ip[2].isEmpty() && ip[3].isEmpty());
}

void TestSortU::serverThatNeverAnswers_endsOnItsOwnTimeOut()
{
    Server server;
    qputenv("QUILLET_VENDOR_URL", server.url());
    for (const char* path : {"/getip.asp", "/dt/getmsg.asp"})
        server.replies[path].hang = true;
    // A 50 MiB answer is a failure too, not read whole.
    server.replies["/dt/getdv1.asp"] = {200, QByteArray(1000, 'x'), false, 50LL * 1024 * 1024};
    QStringList ip = freshSlots();
    TSortThread thread(true, &ip);
    // With a 300 ms connect limit and a 1000 ms total, the two hanging requests end the run well
    // inside 5 s; the failed news request stops the work, so the oversized version reply is never
    // asked for.
    thread.limits.connectMs = 300;
    thread.limits.totalMs = 1000;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(runToEnd(thread));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(ip[0], QString("127.0.0.0"));
    QVERIFY(ip[1].isEmpty());
    QCOMPARE(server.received.size(), 2);

    // The same server is reused with the hangs replaced, so the second run reaches the version
    // request and meets the oversized answer.
    server.replies["/dt/getmsg.asp"] = {200, gb2312("消息")};
    server.replies["/getip.asp"] = {200, "<body>1.1.1.1</body>"};
    QStringList more = freshSlots();
    TSortThread again(true, &more);
    QVERIFY(runToEnd(again));
    QCOMPARE(more[1], QString("消息"));
    QVERIFY(more[2].isEmpty()); // the huge answer was refused
}

void TestSortU::stop_whileARequestHangs_endsAtOnce()
{
    Server server;
    qputenv("QUILLET_VENDOR_URL", server.url());
    server.replies["/getip.asp"].hang = true;
    QStringList ip = freshSlots();
    auto* thread = new TSortThread(true, &ip);
    QSignalSpy finished(thread, &QThread::finished);
    thread->start();
    // Deleting only once the server has logged the request makes sure the thread is blocked on an
    // unanswered reply, not still connecting.
    QTRY_COMPARE(server.received.size(), 1); // the address request is under way, unanswered
    QElapsedTimer clock;
    clock.start();
    delete thread; // what closing the program does: stop, and wait for the end
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestSortU)
#include "tst_sortu.moc"
