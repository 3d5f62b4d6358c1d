// The data module on real SQLite files, the schema and the first-run creation.
#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/investments/Investments.h"
#include "core/ledger/Ledger.h"
#include "core/ledger/Sources.h"
#include "core/ledger/Targets.h"
#include "core/store/FileMark.h"
#include "core/store/FirstRun.h"
#include "core/store/Schema.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/modules/Module.h"
#include "core/modules/crypto/Crypto.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <sqlite3.h>

namespace {
// RunLog records everything FirstRun::run reports, in call order: each text line in lines and each
// progress value in progress. Tests then compare the whole sequences exactly.
struct RunLog
{
    QStringList lines;
    QList<int> progress;
    // Both callbacks capture this, so the RunLog must outlive every run that was given this sink.
    FirstRun::Sink sink()
    {
        return {[this](const QString& l) { lines << l; }, [this](int p) { progress << p; }};
    }
};

// Runs statements on a file through a connection of the test's own.

const QStringList kAllLines = {"数据库建立成功",    "mylb Create ok",  "mycount Create ok", "mymm Create ok",
                               "myoutdo Create ok", "meblb Create ok", "reginfo Create ok"};
} // namespace

// Every test function, and every data row, gets a new temporary directory from init() and loses it
// in cleanup(). folder() is the program folder, and the first run builds syslib/funlib.mdb inside
// it.
class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstRun_createsFolderFileAndSixTables();
    void failureAtOneTable_secondRunCreatesOnlyTheRest();
    void existingFileLackingTables_isOfferedAgainAndCompleted();
    void tableInOtherLetterCase_countsAsPresent();
    void fileNotCreatable_reportsFailure();
    void gettable_emptyFileGivesEmptyList();
    void gettable_damagedFileRaisesStoreError();
    void createtable_rejectedStatementGivesZeroAndLeavesAllClosed();
    void openconn_missingFileIsReportedNotCreated();
    void openconn_whileResultOpen_startsAfresh();
    void closedb_whenNothingOpen_isHarmless();
    void store_refusesTextsTooLong_data();
    void store_refusesTextsTooLong();
    void store_keepsMoneyExactAndDatesOrdered();
    void transaction_failureKeepsNeither();
    void unusualFolderNames_work();
    void module_notThereThenPutBack_isLoadedAtTheNextCall();
    void busy_byTheProgramsOwnWork_isNotBlamedOnAnotherProgram();
    void writes_aNameOfOnlyRemovedCharactersRefused_data();
    void writes_aNameOfOnlyRemovedCharactersRefused();
    void keysAtTheirLimit_notBlamedOnTheDisk();
    void fileMark_sameOnlyForTheSameUnchangedFile_data();
    void fileMark_sameOnlyForTheSameUnchangedFile();

private:
    // Owned by the test object. It is created in init and deleted in cleanup, and deleting a
    // QTemporaryDir removes the directory with all it holds.
    QTemporaryDir* m_dir = nullptr;
    QString folder() const { return m_dir->path() + "/"; }
    QString db() const { return folder() + "syslib/funlib.mdb"; }
    void createDatabase(Tdm& dm);
};

void TestStore::init()
{
    // QtTest calls init before each test function and before each data row, so no state carries
    // over between rows.
    m_dir = new QTemporaryDir;
}

void TestStore::cleanup()
{
    // Setting the pointer back to null keeps folder() from reaching a deleted directory if it were
    // called between tests.
    delete m_dir;
    m_dir = nullptr;
}

// One row for each kind of write that takes a name, so every entry point is checked against the
// same empty-looking name.
void TestStore::writes_aNameOfOnlyRemovedCharactersRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("said");
    for (const char* path : {"category", "category rename", "account", "source", "entry", "investment", "target"})
        QTest::newRow(path) << QString(path) << "";
}

void TestStore::writes_aNameOfOnlyRemovedCharactersRefused()
{
    QFETCH(QString, path);
    // Spaces, a zero-width space, bidirectional marks and a control: nothing a name keeps.
    const QString nothing = QString(" \t") + QChar(0x200B) + QChar(0x202E) + QChar(0x2066) + QChar(0x7f) + " ";
    FreshDatabase db;
    // A category exists before the attempt, so the rename row has something to rename and the
    // snapshot below holds a real title.
    Categories::add(db.dm(), "网赚");
    // The snapshot is one string: the row counts of seven tables joined with slashes, plus every
    // category title. A single comparison afterwards shows that the refused write added no row to
    // any table and changed no title.
    const QString before = rawValue(db.folder().dbPath(), "SELECT (SELECT count(*) FROM weblb) || '/' || "
                                                          "(SELECT count(*) FROM reginfo) || '/' || (SELECT count(*) "
                                                          "FROM mylb) || '/' || (SELECT count(*) FROM mycount) || '/' "
                                                          "|| (SELECT count(*) FROM myoutdo) || '/' || (SELECT "
                                                          "group_concat(title) FROM weblb) || '/' || (SELECT count(*) FROM mymb)");
    // Every branch is expected to throw StoreError. Falling through to QFAIL means the name was
    // accepted.
    try {
        if (path == "category")
            Categories::add(db.dm(), nothing);
        else if (path == "category rename")
            Categories::rename(db.dm(), "网赚", nothing);
        else if (path == "account")
            Accounts::add(db.dm(), {nothing, "http://a.test", "user", "pw", "网赚", ""});
        else if (path == "source")
            Sources::registerName(db.dm(), nothing);
        else if (path == "entry")
            Ledger::add(db.dm(), {0, nothing, 10000, QDate(2026, 12, 14), ""});
        else if (path == "investment")
            Investments::add(db.dm(), {0, nothing, 10000, 20000, QDate(2026, 12, 1), QDate(2027, 1, 1), ""});
        else
            Targets::save(db.dm(), nothing, nothing, 100);
        QFAIL("a name of nothing was stored");
    } catch (const StoreError& e) {
        // Only the opening character 请 is checked, not the full wording, so the message can be
        // reworded without breaking every row.
        QVERIFY2(e.message().startsWith("请"), qPrintable(e.message()));
    }
    QCOMPARE(rawValue(db.folder().dbPath(), "SELECT (SELECT count(*) FROM weblb) || '/' || (SELECT count(*) FROM "
                                            "reginfo) || '/' || (SELECT count(*) FROM mylb) || '/' || (SELECT "
                                            "count(*) FROM mycount) || '/' || (SELECT count(*) FROM myoutdo) || '/' "
                                            "|| (SELECT group_concat(title) FROM weblb) || '/' || (SELECT count(*) FROM mymb)"),
             before);
}

void TestStore::keysAtTheirLimit_notBlamedOnTheDisk()
{
    // The key count of the categories at the largest integer, as a crafted or damaged file may hold it.
    FreshDatabase db;
    // SQLite adds a table's row to sqlite_sequence only on the first insert into an AUTOINCREMENT
    // table, so this insert makes sure the UPDATE below has a row to change.
    Categories::add(db.dm(), "网赚");
    // The value is 2^63−1, the largest signed 64-bit key. With AUTOINCREMENT, the next insert
    // cannot pick a key and fails with SQLITE_FULL, the same code a full disk gives.
    rawExec(db.folder().dbPath(), {"UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'weblb'"});
    try {
        Categories::add(db.dm(), "挂机");
        QFAIL("a key past the largest integer was given");
    } catch (const StoreError& e) {
        // The message must name the used-up key and must not give the disk-full wording that
        // SQLITE_FULL would otherwise map to.
        QVERIFY2(!e.message().contains("磁盘空间已满") && e.message().contains("编号已经用到最大值"),
                 qPrintable(e.message()));
    }
}

// A failing QVERIFY here returns only from this helper. The calling test goes on and fails later,
// at its first use of the missing file.
void TestStore::createDatabase(Tdm& dm)
{
    RunLog log;
    QVERIFY(FirstRun::run(dm, folder(), log.sink()));
}

void TestStore::firstRun_createsFolderFileAndSixTables()
{
    Tdm dm;
    // On an empty folder, needed() answers true and, as the next line checks, leaves a syslib
    // folder behind.
    QVERIFY(FirstRun::needed(folder()));
    QVERIFY(QFileInfo(folder() + "syslib").isDir());
    RunLog log;
    QVERIFY(FirstRun::run(dm, folder(), log.sink()));
    QCOMPARE(log.lines, kAllLines);
    // Nine progress values for seven log lines. The run starts at 1 and must end at exactly 100.
    QCOMPARE(log.progress, (QList<int>{1, 10, 30, 40, 50, 60, 70, 80, 100}));
    // QCOMPARE on lists checks order too. Nine names are present, but only six tables get a log
    // line; keycheck, myimport and myimportsource are created without one.
    QCOMPARE(dm.gettable(db()), (QStringList{"mylb", "mycount", "mymb", "myoutdo", "weblb", "reginfo", "keycheck", "myimport",
                                         "myimportsource"}));
    QVERIFY(!FirstRun::needed(folder()));

    // Identity keys start at 1; memo may be empty; every other column may be null.
    dm.openconn(db());
    // insert returns the new row's key. On a fresh table that key is 1. The three placeholders
    // bind fin, fm and fda in order, while dem is the literal NULL.
    QCOMPARE(
        dm.insert("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, NULL)", {"广告联盟", 12345, "2026-12-01"}),
        qint64(1));
    QCOMPARE(dm.insert("INSERT INTO reginfo (webname) VALUES (?)", {"站点"}), qint64(1));
    const auto rows = dm.select("SELECT fm, dem FROM mycount");
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].value("dem").isNull());
    dm.closedb();
}

void TestStore::failureAtOneTable_secondRunCreatesOnlyTheRest()
{
    // Another object named myoutdo makes the store refuse that table's statement.
    QDir().mkpath(folder() + "syslib");
    // Tables and indexes share one namespace in SQLite, so an index called myoutdo makes the later
    // CREATE TABLE myoutdo fail.
    rawExec(db(), {"CREATE TABLE other (a)", "CREATE INDEX myoutdo ON other(a)"});
    Tdm dm;
    RunLog first;
    // The run stops at the first refused table and returns false. The three tables before it are
    // already made.
    QVERIFY(!FirstRun::run(dm, folder(), first.sink()));
    QCOMPARE(first.lines.mid(0, 3), (QStringList{"mylb Create ok", "mycount Create ok", "mymm Create ok"}));
    // The last line gives the store's reason.
    QCOMPARE(first.lines.size(), 4);
    QVERIFY2(first.lines[3].contains("myoutdo"), qPrintable(first.lines[3]));
    // Progress stops at 60, the value reached when the fourth table was attempted. It does not go
    // on to 100.
    QCOMPARE(first.progress.last(), 60);
    // A failed run leaves no connection recorded on the Tdm.
    QVERIFY(dm.connectionFile().isEmpty());

    // Once the name is free, the same Tdm runs again. Tables already present are skipped, so only
    // the last three are created and logged.
    rawExec(db(), {"DROP INDEX myoutdo"});
    RunLog second;
    QVERIFY(FirstRun::run(dm, folder(), second.sink()));
    QCOMPARE(second.lines, (QStringList{"myoutdo Create ok", "meblb Create ok", "reginfo Create ok"}));
    QCOMPARE(second.progress.last(), 100);
}

void TestStore::existingFileLackingTables_isOfferedAgainAndCompleted()
{
    QDir().mkpath(folder() + "syslib");
    // The file exists but holds only mylb, so needed() still asks for a run.
    rawExec(db(), {"CREATE TABLE mylb (id INTEGER PRIMARY KEY, lb TEXT)"});
    QVERIFY(FirstRun::needed(folder()));
    Tdm dm;
    RunLog log;
    QVERIFY(FirstRun::run(dm, folder(), log.sink()));
    // mid(2) drops the database-created line, since the file is already there, and the mylb line,
    // since that table exists.
    QCOMPARE(log.lines, kAllLines.mid(2));
    QVERIFY(!FirstRun::needed(folder()));
    // A zero-byte file is a database without tables: offered too.
    QVERIFY(QFile::remove(db()));
    QFile empty(db());
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(FirstRun::needed(folder()));
}

void TestStore::tableInOtherLetterCase_countsAsPresent()
{
    QDir().mkpath(folder() + "syslib");
    // SQLite table names ignore letter case, so creating mylb here would fail. The run must treat
    // MYLB as present and skip it.
    rawExec(db(), {"CREATE TABLE MYLB (id INTEGER PRIMARY KEY, lb TEXT)"});
    Tdm dm;
    RunLog log;
    QVERIFY(FirstRun::run(dm, folder(), log.sink()));
    QVERIFY(!log.lines.contains("mylb Create ok"));
    // Seven lines minus the database-created line and the mylb line leaves 5.
    QCOMPARE(log.lines.size(), 5);
}

void TestStore::fileNotCreatable_reportsFailure()
{
    // A file named syslib: the folder cannot be made, so neither can the database file.
    QFile blocker(folder() + "syslib");
    // A plain file now holds the path where the folder must go, so mkpath cannot make syslib.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Tdm dm;
    RunLog log;
    QVERIFY(!FirstRun::run(dm, folder(), log.sink()));
    // One line: the system's reason.
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines[0].contains("syslib"), qPrintable(log.lines[0]));
    // Only the starting value 1 is reported. No later step runs after the folder fails.
    QCOMPARE(log.progress, QList<int>{1});
}

void TestStore::gettable_emptyFileGivesEmptyList()
{
    Tdm dm;
    QDir().mkpath(folder() + "syslib");
    // createFile makes a database with no tables, so gettable lists nothing.
    dm.createFile(db());
    QCOMPARE(dm.gettable(db()), QStringList());
    // The store's own bookkeeping table, made by the first keyed table, is not listed.
    QCOMPARE(dm.createtable(db(), Schema::tables().first().createSql), 1);
    QCOMPARE(dm.gettable(db()), QStringList{"mylb"});
    // Both createtable and gettable open and close their own connection, leaving none behind.
    QVERIFY(!dm.connectionOpen());
}

void TestStore::gettable_damagedFileRaisesStoreError()
{
    QDir().mkpath(folder() + "syslib");
    QFile f(db());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 bytes that do not start with the SQLite header, which SQLite reports as "file is not a
    // database".
    f.write(QByteArray(4096, 'x'));
    f.close();
    Tdm dm;
    try {
        dm.gettable(db());
        QFAIL("no error raised");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains("not a database"), qPrintable(e.message()));
    }
    // The failure must still close what gettable opened.
    QVERIFY(!dm.connectionOpen());
    dm.openconn(db());
    // openconn itself does not check the file. The damage shows up as a StoreError at the first
    // statement.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.select("SELECT * FROM mylb"));
}

void TestStore::createtable_rejectedStatementGivesZeroAndLeavesAllClosed()
{
    Tdm dm;
    createDatabase(dm);
    dm.openconn(db());
    // A select leaves the general query open on the file. That is the state createtable must clear
    // below.
    dm.select("SELECT * FROM mylb");
    QVERIFY(dm.generalOpen());
    // mylb already exists, so the statement is refused. createtable then answers 0 and closes both
    // the connection and the general query.
    QCOMPARE(dm.createtable(db(), Schema::tables().first().createSql), 0);
    QVERIFY(!dm.connectionOpen());
    QVERIFY(dm.connectionFile().isEmpty());
    QVERIFY(!dm.generalOpen());
    QVERIFY(dm.generalFile().isEmpty());
    // The general query works again on its own after openconn.
    dm.openconn(db());
    QCOMPARE(dm.select("SELECT * FROM mylb").size(), 0);
    // A file that does not exist gives a StoreError instead of 0, which keeps a missing file apart
    // from a refused statement.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.createtable(folder() + "missing.mdb", "CREATE TABLE t (a)"));
}

void TestStore::openconn_missingFileIsReportedNotCreated()
{
    Tdm dm;
    // openconn on a missing file does not throw, and it must not create the file either. The
    // missing file is reported only when a statement runs.
    dm.openconn(db());
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.select("SELECT 1"));
    QVERIFY(!QFileInfo::exists(db()));
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.gettable(db()));
    QVERIFY(!QFileInfo::exists(db()));
}

void TestStore::openconn_whileResultOpen_startsAfresh()
{
    Tdm dm;
    createDatabase(dm);
    dm.openconn(db());
    // The failed exec leaves a statement open. Calling openconn again must reset it, so the next
    // exec and select work.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.exec("INSERT INTO nosuchtable VALUES (1)"));
    dm.openconn(db());
    dm.exec("INSERT INTO mylb (lb) VALUES (?)", {"工资"});
    QCOMPARE(dm.select("SELECT lb FROM mylb").first().value("lb").toString(), QString("工资"));
    dm.closedb();
    // closedb forgets the general query's file as well.
    QVERIFY(dm.generalFile().isEmpty());
}

void TestStore::closedb_whenNothingOpen_isHarmless()
{
    Tdm dm;
    // A second closedb with nothing open must not throw.
    dm.closedb();
    dm.closedb();
    QVERIFY(!dm.generalOpen());
    // With no openconn, a select has no file to use and throws.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.select("SELECT 1"));
}

void TestStore::store_refusesTextsTooLong_data()
{
    // Each row gives a text column and its widest allowed length, in characters.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("width");
    QTest::newRow("mylb.lb") << "mylb"
                             << "lb" << 50;
    QTest::newRow("mycount.fin") << "mycount"
                                 << "fin" << 50;
    QTest::newRow("mymb.year1") << "mymb"
                                << "year1" << 30;
    QTest::newRow("myoutdo.name") << "myoutdo"
                                  << "name" << 30;
    QTest::newRow("weblb.title") << "weblb"
                                 << "title" << 50;
    QTest::newRow("reginfo.weburl") << "reginfo"
                                    << "weburl" << 250;
    QTest::newRow("reginfo.regname") << "reginfo"
                                     << "regname" << 80;
    QTest::newRow("reginfo.lb") << "reginfo"
                                << "lb" << 30;
}

void TestStore::store_refusesTextsTooLong()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, width);
    Tdm dm;
    createDatabase(dm);
    dm.openconn(db());
    const QString sql = QString("INSERT INTO %1 (%2) VALUES (?)").arg(table, column);
    // Exactly width characters are accepted and width+1 are refused, which pins the limit. For
    // mylb.lb, 50 characters go in and 51 are refused.
    dm.insert(sql, {QString(width, QChar(0x4e2d))}); // CJK characters count one each
    try {
        dm.insert(sql, {QString(width + 1, 'a')});
        QFAIL("too long a text was stored");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains("CHECK constraint failed"), qPrintable(e.message()));
    }
    // Only the row at the limit was stored; the refused one left nothing.
    QCOMPARE(dm.select("SELECT * FROM " + table).size(), 1);
}

void TestStore::store_keepsMoneyExactAndDatesOrdered()
{
    Tdm dm;
    createDatabase(dm);
    dm.openconn(db());
    // Money: whole ten-thousandths; a binary fraction is refused.
    dm.insert("INSERT INTO mycount (fin, fm, fda) VALUES (?, ?, ?)", {"a", qint64(1000), "2026-02-09"});
    dm.insert("INSERT INTO mycount (fin, fm, fda) VALUES (?, ?, ?)", {"b", qint64(2000), "2026-02-10"});
    // A REAL value in fm is refused, so fm holds only integers and sums stay exact: 1000 + 2000
    // reads back as 3000.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.insert("INSERT INTO mycount (fm) VALUES (?)", {0.1}));
    QCOMPARE(dm.select("SELECT sum(fm) AS s FROM mycount").first().value("s").toLongLong(), qint64(3000));
    // Dates: whole days as YYYY-MM-DD, compared in calendar order.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.insert("INSERT INTO mycount (fda) VALUES (?)", {"2026-2-9"}));
    // A date followed by extra characters is refused as well, so only the bare YYYY-MM-DD form is
    // stored.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.insert("INSERT INTO mycount (fda) VALUES (?)", {"2026-02-30x"}));
    // Because every stored date has the same width, text comparison follows the calendar. Here
    // 02-09 falls outside the range and only "b" matches.
    const auto rows = dm.select("SELECT fin FROM mycount WHERE fda >= ? AND fda <= ?", {"2026-02-10", "2026-02-28"});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("fin").toString(), QString("b"));
}

void TestStore::transaction_failureKeepsNeither()
{
    Tdm dm;
    createDatabase(dm);
    dm.openconn(db());
    dm.insert("INSERT INTO weblb (title) VALUES (?)", {"旧"});
    // The first UPDATE succeeds inside the transaction. The later failure must roll it back, so
    // the title is still 旧 afterwards.
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.transaction([&] {
        dm.exec("UPDATE weblb SET title = ? WHERE title = ?", {"新", "旧"});
        dm.exec("UPDATE reginfo SET lb = ? WHERE lb = ?", {QString(31, 'x'), "旧"});
        dm.exec("UPDATE nosuch SET a = 1");
    }));
    QCOMPARE(dm.select("SELECT title FROM weblb").first().value("title").toString(), QString("旧"));
    // When the body does not throw, the transaction commits and the new title stays.
    dm.transaction([&] { dm.exec("UPDATE weblb SET title = ? WHERE title = ?", {"新", "旧"}); });
    QCOMPARE(dm.select("SELECT title FROM weblb").first().value("title").toString(), QString("新"));
}

void TestStore::unusualFolderNames_work()
{
    // Chinese, blanks and the characters that mean something in an address.
    const QString odd = folder() + "程序 #1?x=%20&y/";
    // The trailing y/ makes a folder y inside "程序 #1?x=%20&", and mkpath creates both levels.
    QVERIFY(QDir().mkpath(odd));
    Tdm dm;
    RunLog log;
    QVERIFY(FirstRun::run(dm, odd, log.sink()));
    QVERIFY(QFileInfo::exists(odd + "syslib/funlib.mdb"));
    // All nine tables are there, so the path reached SQLite unaltered.
    QCOMPARE(dm.gettable(odd + "syslib/funlib.mdb").size(), 9);
}

void TestStore::module_notThereThenPutBack_isLoadedAtTheNextCall()
{
    // A module missing at its first use (a file being replaced, a disk not mounted yet) is looked for
    // again at the next use.
    const QString plugins = QCoreApplication::applicationDirPath() + "/plugins/";
    // The process id in the name keeps test runs going at the same time from using the same module
    // file.
    const QString name = QString("quillet_test_%1").arg(QCoreApplication::applicationPid());
    // The guard removes the copied module however the function ends, including an early return
    // from a failed QVERIFY.
    const auto removeIt = qScopeGuard([&] { QFile::remove(plugins + name + ".so"); });
    QString why;
    // The first lookup must fail and say why in why.
    QVERIFY(!Module::entry(name, QUILLET_CRYPTO_ENTRY, &why));
    QVERIFY(!why.isEmpty());
    // The crypto module is copied under the new name. The next entry call must find it, so a
    // failed lookup must not be remembered.
    QVERIFY(QFile::copy(plugins + "quillet_crypto.so", plugins + name + ".so"));
    QVERIFY2(Module::entry(name, QUILLET_CRYPTO_ENTRY, &why), qPrintable(why));
}

void TestStore::busy_byTheProgramsOwnWork_isNotBlamedOnAnotherProgram()
{
    Tdm dm;
    createDatabase(dm);
    const QString path = Tdm::dbPath(folder());
    // Work of the program's own on another thread holds the file for writing.
    std::atomic_bool holding{false};
    std::atomic_bool release{false};
    QThread* own = QThread::create([&] {
        // The expected message contains the text given to OwnWork, so the busy error can name the
        // program's own work.
        const Store::OwnWork busy(QStringLiteral("导入收入记录"));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // BEGIN EXCLUSIVE takes SQLite's exclusive lock at once, so the main thread's insert
        // cannot get the file.
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        holding = true;
        // The lock is held for at most 3000 × 10 ms, that is 30 s, unless release is set sooner.
        for (int i = 0; i < 3000 && !release; ++i)
            QThread::msleep(10);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    own->start();
    // Waiting here makes sure the insert runs only while the lock is held.
    while (!holding)
        QThread::msleep(5);
    QString said;
    try {
        dm.openconn(path);
        dm.exec("INSERT INTO mylb (lb) VALUES ('来源')");
    } catch (const StoreError& e) {
        said = e.message();
    }
    // The main thread closes its side before letting the worker roll back, then waits for the
    // worker before deleting the thread.
    dm.closedb();
    release = true;
    own->wait();
    delete own;
    QVERIFY2(said.contains("程序正在导入收入记录"), qPrintable(said));
    QVERIFY2(!said.contains("另一个程序"), qPrintable(said));
}

// QCoreApplication, not a GUI application, is enough here. It provides applicationDirPath for the
// module test.
QTEST_GUILESS_MAIN(TestStore)
void TestStore::fileMark_sameOnlyForTheSameUnchangedFile_data()
{
    // change names what is done to the file. knownAfter says whether a mark can still be taken,
    // and same says whether it must equal the first mark.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("knownAfter");
    QTest::addColumn<bool>("same");
    QTest::newRow("nothing") << "" << true << true;
    QTest::newRow("only read") << "read" << true << true;
    QTest::newRow("a row written") << "write" << true << false;
    QTest::newRow("a write with the time set back") << "write, time back" << true << false;
    QTest::newRow("replaced by a copy") << "copy" << true << false;
    QTest::newRow("a journal beside it") << "journal" << false << false;
    QTest::newRow("in WAL mode") << "wal" << false << false;
    QTest::newRow("gone") << "remove" << false << false;
    QTest::newRow("a folder in its place") << "folder" << false << false;
    QTest::newRow("not a database") << "text" << false << false;
}

void TestStore::fileMark_sameOnlyForTheSameUnchangedFile()
{
    QFETCH(QString, change);
    QFETCH(bool, knownAfter);
    QFETCH(bool, same);
    Tdm dm;
    createDatabase(dm);
    const QString file = db();
    // The mark is taken right after first-run creation. Taking it twice on an untouched file must
    // give equal marks.
    const FileMark before = FileMark::of(file);
    QVERIFY(before.known);
    QVERIFY(before == FileMark::of(file));

    const QString copy = file + ".copy";
    if (change == "read") {
        // A read-only query must leave the mark equal.
        QCOMPARE(rawValue(file, "SELECT count(*) FROM mycount"), QString("0"));
    } else if (change.startsWith("write")) {
        rawExec(file, {"INSERT INTO mycount (fin, fm, fda, dem) VALUES ('来源', 1, '2026-03-01', '')"});
        if (change.endsWith("time back")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The modification time goes back to the first mark's seconds. The row still expects a
            // different mark, so FileMark must see more than the time.
            QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(before.modifiedSec), QFileDevice::FileModificationTime));
        }
    } else if (change == "copy") {
        // Copy, remove and rename leave the same content at the same path in a new file. The mark
        // must not count that as the same file.
        QVERIFY(QFile::copy(file, copy));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(copy, file));
    } else if (change == "journal") {
        QFile journal(file + "-journal");
        // Opening the file write-only creates an empty -journal beside the database. QFile closes
        // it when the branch ends.
        QVERIFY(journal.open(QIODevice::WriteOnly));
    } else if (change == "wal") {
        // WAL mode is recorded in the database header, so it stays after this connection closes.
        rawExec(file, {"PRAGMA journal_mode = WAL"});
    } else if (change == "remove") {
        QVERIFY(QFile::remove(file));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(file));
        // mkpath on the file's own path leaves a folder where the database was.
        QVERIFY(QDir().mkpath(file));
    } else if (change == "text") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is truncated and refilled with 200 'x' bytes, which is no SQLite header.
        f.write(QByteArray(200, 'x'));
    }
    const FileMark after = FileMark::of(file);
    QCOMPARE(after.known, knownAfter);
    // Both operators are checked, so == and != must always give opposite answers.
    QCOMPARE(after == before, same);
    QCOMPARE(after != before, !same);
}

#include "tst_store.moc"
