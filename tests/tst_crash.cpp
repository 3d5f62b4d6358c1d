// A first run and the writes after it, killed at random moments: the database file is afterwards
// either absent or whole, and every write reported done is in it.
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "support/Fixtures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>

class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedAnywhere_fileAbsentOrWholeWithEveryReportedWrite();
};

namespace {
// What a killed child left: true when the file is absent, or whole with every write it reported.
void checkLeftovers(const QString& folder, const QByteArray& reported, int trial)
{
    const QString path = Tdm::dbPath(folder);
    if (!QFileInfo::exists(path)) {
        QVERIFY2(!reported.contains("created"),
                 qPrintable(QString("trial %1: a reported database is gone").arg(trial)));
        return;
    }
    QList<qint64> done;
    for (const QByteArray& line : reported.split('\n'))
        if (!line.isEmpty() && line != "created")
            done << line.toLongLong();
    const QString connection = QStringLiteral("crash-%1").arg(trial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA integrity_check"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("ok"));
        QVERIFY(q.exec("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                       "('mylb','mycount','mymb','myoutdo','weblb','reginfo','keycheck')"));
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toInt() == 7, qPrintable(QString("trial %1: tables missing").arg(trial)));
        QSet<qint64> present;
        QVERIFY(q.exec("SELECT id FROM mycount"));
        while (q.next())
            present.insert(q.value(0).toLongLong());
        for (qint64 id : done)
            QVERIFY2(present.contains(id), qPrintable(QString("trial %1: write %2 lost").arg(trial).arg(id)));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
} // namespace

void TestCrash::killedAnywhere_fileAbsentOrWholeWithEveryReportedWrite()
{
    const int writes = 1000;
    // How long a whole run takes here: the kills fall anywhere inside it.
    qint64 whole = 0;
    {
        TempProgramFolder folder;
        QProcess child;
        QElapsedTimer clock;
        clock.start();
        child.start(CRASHCHILD, {folder.path(), QString::number(writes)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        whole = clock.elapsed();
    }
    QRandomGenerator random(20261213);
    QElapsedTimer budget;
    budget.start();
    int trials = 0;
    // Many trials, within about half a minute whatever the machine.
    while (trials < 60 && (trials < 10 || budget.elapsed() < 30000)) {
        ++trials;
        TempProgramFolder folder;
        QProcess child;
        child.start(CRASHCHILD, {folder.path(), QString::number(writes)});
        QVERIFY(child.waitForStarted());
        QTest::qSleep(int(random.bounded(qMax<qint64>(1, whole))));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        checkLeftovers(folder.path(), child.readAllStandardOutput(), trials);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d trials, a whole run taking %lld ms", trials, qlonglong(whole));
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
