// The probes of the remote pages against a real HTTP server on 127.0.0.1: what counts as there,
// redirects, time-outs, a huge answer, and a stop that drops every answer.
#include "online/PageProbe.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class TestPageProbe : public QObject
{
    Q_OBJECT
private slots:
    void answer_data();
    void answer();
    void stop_whileAProbeHangs_dropsItsAnswerAtOnce();
};

void TestPageProbe::answer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("targetStatus"); // of the page a redirect leads to
    QTest::addColumn<bool>("hang");
    QTest::addColumn<qint64>("claimed");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("200") << 200 << QByteArray() << 0 << false << qint64(-1) << true;
    QTest::newRow("302 to 200") << 302 << QByteArray("Location: /there\r\n") << 200 << false << qint64(-1) << true;
    QTest::newRow("302 to 404") << 302 << QByteArray("Location: /there\r\n") << 404 << false << qint64(-1) << false;
    QTest::newRow("404") << 404 << QByteArray() << 0 << false << qint64(-1) << false;
    QTest::newRow("500") << 500 << QByteArray() << 0 << false << qint64(-1) << false;
    QTest::newRow("401") << 401 << QByteArray() << 0 << false << qint64(-1) << false;
    QTest::newRow("never answers") << 200 << QByteArray() << 0 << true << qint64(-1) << false;
    // A page of 50 MiB is there; its body is not read.
    QTest::newRow("50 MiB page") << 200 << QByteArray() << 0 << false << qint64(50) * 1024 * 1024 << true;
}

void TestPageProbe::answer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, headers);
    QFETCH(int, targetStatus);
    QFETCH(bool, hang);
    QFETCH(qint64, claimed);
    QFETCH(bool, reachable);
    TestHttpServer server;
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.headers = headers;
    reply.hang = hang;
    reply.body = QByteArray(4096, 'x');
    reply.claimedLength = claimed;
    server.replies["/page"] = reply;
    server.replies["/there"].status = targetStatus;
    PageProbe probe;
    probe.limits.connectMs = 500;
    probe.limits.totalMs = 1500;
    QSignalSpy finished(&probe, &PageProbe::finished);
    const QUrl url(server.url() + "/page");
    const int ticket = probe.start(url);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), ticket);
    QCOMPARE(finished[0][1].toUrl(), url);
    QCOMPARE(finished[0][2].toBool(), reachable);
    QCOMPARE(server.received[0].method, QByteArray("GET"));
    QCOMPARE(server.received[0].accept,
             QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    if (!headers.isEmpty())
        QCOMPARE(server.paths(), (QList<QByteArray>{"/page", "/there"}));
}

void TestPageProbe::stop_whileAProbeHangs_dropsItsAnswerAtOnce()
{
    TestHttpServer server;
    server.replies["/page"].hang = true;
    auto* probe = new PageProbe;
    QSignalSpy finished(probe, &PageProbe::finished);
    probe->start(QUrl(server.url() + "/page"));
    QTRY_COMPARE(server.received.size(), 1);
    QElapsedTimer clock;
    clock.start();
    probe->stop();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(200);
    QCOMPARE(finished.size(), 0);
    delete probe;
}

QTEST_GUILESS_MAIN(TestPageProbe)
#include "tst_pageprobe.moc"
