// The probes of the remote pages against a real HTTP server on 127.0.0.1: what counts as there,
// redirects, time-outs, a huge answer, and a stop that drops every answer.
#include "online/PageProbe.h"
#include "support/TestHttpServer.h"

#include <QDir>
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
    void quickPresses_oneProbeALane_onlyTheLastAnswered();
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
    QCOMPARE(server.received[0].accept, QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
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

void TestPageProbe::quickPresses_oneProbeALane_onlyTheLastAnswered()
{
    // A server that does not answer, and the project list asked for 50 times in a row (a held
    // Enter key), while the strip's probe runs in its own lane.
    TestHttpServer server;
    server.replies["/list"].hang = true;
    server.replies["/strip"].hang = true;
    PageProbe probe;
    QSignalSpy finished(&probe, &PageProbe::finished);
    const QString threadsFolder = "/proc/self/task";
    const auto threads = [&] { return QDir(threadsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const int before = threads();
    probe.start(QUrl(server.url() + "/strip"), PageProbe::StripLane);
    int last = 0;
    int most = 0;
    for (int press = 0; press < 50; ++press) {
        // The server answers from the last press on.
        if (press == 49)
            server.replies["/list"].hang = false;
        last = probe.start(QUrl(server.url() + "/list"), PageProbe::ListLane);
        most = qMax(most, probe.running());
        QTest::qWait(5);
        most = qMax(most, probe.running());
    }
    QVERIFY2(most <= 2, qPrintable(QString::number(most)));
    QVERIFY2(threads() - before <= 6, qPrintable(QString("%1 threads, %2 before").arg(threads()).arg(before)));
    // Only the last press gets its answer.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    QTest::qWait(300);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), last);
    QVERIFY2(finished[0][2].toBool(),
             qPrintable(QString("%1 requests: %2").arg(server.received.size()).arg(QString(server.paths().join(' ')))));
    QCOMPARE(probe.running(), 1); // the strip's, still waiting
}

QTEST_GUILESS_MAIN(TestPageProbe)
#include "tst_pageprobe.moc"
