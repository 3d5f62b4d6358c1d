// Backups of the database: names, the daily rule and the thinning over a year, the copy's
// soundness, restore through the dialog, refusals, folders that cannot be written, and backups
// killed midway.
#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/ledger/Ledger.h"
#include "core/store/Backups.h"
#include "core/store/KeyFile.h"
#include "core/store/Secrets.h"
#include "core/store/Schema.h"
#include "core/store/StoreError.h"
#include "core/store/Migrations.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "core/util/UserSettings.h"
#include "gui/shell/AutoBackup.h"
#include "gui/shell/dialogs/BackupDialog.h"
#include "gui/shell/dialogs/KeyTransfer.h"
#include "support/Fixtures.h"
#include "support/Seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <limits>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file and returns its SHA-256, so a test can prove a file is unchanged byte for
// byte by comparing hashes taken before and after. A file that cannot be opened gives an empty
// array, so two unreadable files compare equal.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Adds incomes and accounts straight to the file, as if the user had entered them.
void addRecords(const QString& database, int incomes, int accounts)
{
    // Every insert sits inside one BEGIN…COMMIT, so all the rows arrive in one transaction. Worked
    // example: i = 0 gives source '来源0', amount 1000 and date '2026-12-01'; i = 29 gives '来源1',
    // 30000 and '2026-12-02', because the day is 1 + 29 % 28 = 2, padded to two digits with '0'.
    QStringList sql{QStringLiteral("BEGIN")};
    for (int i = 0; i < incomes; ++i)
        sql << QStringLiteral("INSERT INTO mycount(fin, fm, fda, dem) VALUES ('来源%1', %2, '2026-12-%3', '备注')")
                   .arg(i % 7)
                   .arg(1000 * (i + 1))
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    // Each account gets the same user name, category and literal pass text 'sealed'. Only the row
    // counts matter to the tests that call this, so the pass is not a real sealed value.
    for (int i = 0; i < accounts; ++i)
        sql << QStringLiteral("INSERT INTO reginfo(webname, weburl, regname, pass, lb, dem) VALUES "
                              "('网站%1', 'http://site%1.example', '小王', 'sealed', '网赚项目', '')")
                   .arg(i);
    sql << QStringLiteral("COMMIT");
    // The rows go through rawExec, not through the program's own store code, so the program's
    // write path never sees them.
    rawExec(database, sql);
}

// Lists both plain and hidden files and keeps only the names that parse to a valid backup time.
// Temporaries such as ".funlib-backup-….tmp" and names like "notes.txt" drop out. The result is
// sorted so that comparisons do not depend on directory order.
QStringList ourNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (Backups::takenOf(name).isValid())
            names << name;
    names.sort();
    return names;
}

} // namespace

// Each private slot is a Qt Test case. init runs before each case and cleanup after it, so every
// case starts from a fresh database and no saved backup folder.
class TestBackups : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void names_ofOursAndOthers();
    void aYearOfDays_oneBackupADay_thinnedTo7Daily4Weekly12Monthly();
    void copy_wholeWithTheRecordsAndOnlyForTheUser();
    void restore_currentBackedUpFirst_chosenInPlace_restartRequested();
    void restore_newerOrDamagedCopyRefused_databaseUntouched();
    void unwritableFolder_data();
    void unwritableFolder();
    void autoBackup_failureToldOnceAndTheProgramGoesOn();
    void dialog_backUpNowChangeAndOpenTheFolder();
    void killedMidway_noDamagedCopyEverCarriesAName();
    void craftedCopy_refusedOrOnlyItsRowsRestored_data();
    void craftedCopy_refusedOrOnlyItsRowsRestored();
    void bytesInATextColumn_readAsTextAndCleaned();
    void dialog_copyWhoseIndexWouldRunForMinutes_saidAtOnce();
    void sideFilesBesideTheDatabase_restoreRefused();
    void rotation_keepsTodaysCopyAndCopiesDatedLater();
    void restore_cancelAtRandomMoments_doneOrUnchangedAndSaidSo();
    void backUpNow_cancelAtRandomMoments_aCopyOrNone();
    void autoBackup_stoppedAtCloseWhileAnotherHoldsTheLock();
    void backup_endsWhileAnotherConnectionWritesEvery20ms();
    void keyLine_exportedThroughThePassphraseDialog();
    void keyImport_wrongPassphraseTriedAgainInPlace_cancelOrDamageChangesNothing();
    void restore_ofAnotherMachinesCopy_offersTheKeyImport();

private:
    // Created in init and deleted in cleanup. The database path itself comes from Tdm::dbPath, not
    // from this object.
    FreshDatabase* m_db = nullptr;
    // Every case reads the path through this helper, so all of them work on the same file that the
    // program's store uses.
    QString database() const { return Tdm::dbPath(); }
};

void TestBackups::init()
{
    // A new database for each case. The settings file is removed so that a backup folder chosen by
    // an earlier case cannot change where this case looks for copies.
    m_db = new FreshDatabase;
    QFile::remove(UserSettings::path());
}

void TestBackups::cleanup()
{
    // Undoes any fixed time set with Clock::set, so the next case does not inherit a frozen clock.
    Clock::reset();
    QFile::remove(UserSettings::path());
    delete m_db;
}

void TestBackups::names_ofOursAndOthers()
{
    const QDateTime moment(QDate(2026, 12, 13), QTime(8, 15));
    // The plain name carries the time to the minute: 2026-12-13 08:15 becomes
    // "funlib-20261213-0815.mdb".
    QCOMPARE(Backups::nameFor(moment), QString("funlib-20261213-0815.mdb"));
    QCOMPARE(Backups::takenOf("funlib-20261213-0815.mdb"), moment);
    // A six-digit time part adds seconds. "081530" parses as 08:15:30, which is the moment plus 30
    // seconds.
    QCOMPARE(Backups::takenOf("funlib-20261213-081530.mdb"), moment.addSecs(30));
    // A "-2" after the seconds still parses to the same moment, so two copies taken in the same
    // second can both exist and both be recognised.
    QCOMPARE(Backups::takenOf("funlib-20261213-081530-2.mdb"), moment.addSecs(30));
    // Each of these is rejected: a missing time, an extra suffix after ".mdb", month 13, hour 25,
    // another prefix, and a temporary's name.
    for (const char* other : {"funlib.mdb", "funlib-20261213-0815.mdb.bak", "funlib-20261313-0815.mdb",
                              "funlib-20261213-2515.mdb", "notes-20261213-0815.mdb", ".funlib-backup-abc123.tmp"})
        QVERIFY2(!Backups::takenOf(other).isValid(), other);
    // Temporaries are recognised by their own pattern, a leading dot and ".tmp", and never as
    // dated copies.
    QVERIFY(Backups::isTemporary(".funlib-backup-abc123.tmp"));
    QVERIFY(!Backups::isTemporary("funlib-20261213-0815.mdb"));
    // The default folder sits beside the database; a chosen one is kept in the user's settings.
    QCOMPARE(Backups::folder(database()), QFileInfo(database()).absolutePath() + "/backup/");
    // A chosen folder is returned with a trailing slash added. Setting an empty string afterwards
    // clears the choice, and folder() falls back to the default beside the database.
    Backups::setFolder("/media/同步盘/Quillet");
    QCOMPARE(Backups::folder(database()), QString("/media/同步盘/Quillet/"));
    Backups::setFolder(QString());
    QCOMPARE(Backups::folder(database()), Backups::defaultFolder(database()));
}

void TestBackups::aYearOfDays_oneBackupADay_thinnedTo7Daily4Weekly12Monthly()
{
    addRecords(database(), 3, 1);
    const QString folder = Backups::defaultFolder(database());
    // The folder must exist before the stranger files can be written into it. The make and rotate
    // calls below share it with them.
    QVERIFY(QDir().mkpath(folder));
    // Files that are not ours stay whatever happens.
    const QStringList strangers = {"notes.txt", "funlib-2026.mdb", "funlib-20260101-0815.mdb.bak"};
    for (const QString& name : strangers) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    const QDate first(2026, 1, 1);
    const QDate last(2026, 12, 31);
    int made = 0;
    // Walks every day of 2026. At each of three start times the loop asks due() with the current
    // list of copies, and only then makes a copy and thins the folder, as a start of the program
    // would.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // The program is started three times a day: only the first start of a day backs up.
        for (const QTime time : {QTime(8, 15), QTime(12, 40), QTime(21, 5)}) {
            const QDateTime now(day, time);
            if (Backups::due(Backups::list(folder), now)) {
                Backups::make(database(), folder, now);
                // Rotation runs after every make, so the folder is thinned continuously rather
                // than once at the end. The expected set below has to hold under that order.
                Backups::rotate(folder, now.date());
                ++made;
            }
        }
    }
    // 2026 is not a leap year: first.daysTo(last) is 364, so 365 copies were made, one per day.
    // Each of the two later starts on a day found that day's copy already there.
    QCOMPARE(made, int(first.daysTo(last)) + 1);

    // What is kept, worked out from the calendar: one copy a day at 08:15; the first of a month is
    // a monthly copy, the first of a week (a Monday) that is not a monthly one a weekly copy, any
    // other day a daily copy. The newest of each kind are kept: 12, 4 and 7.
    QList<QDate> monthly, weekly, daily;
    // The walk runs from the last day backwards, so each list is newest first and mid(0, n) takes
    // the n newest of that kind.
    for (QDate day = last; day >= first; day = day.addDays(-1)) {
        // A first of the month is monthly even when it is a Monday. 2026-06-01 is a Monday and
        // lands in the monthly list, not the weekly one. December 2026's Mondays, the 7th, 14th,
        // 21st and 28th, are the four weekly copies kept. The daily ones kept are the 31st, 30th,
        // 29th, 27th, 26th, 25th and 24th; the 28th is skipped because it is a Monday.
        QList<QDate>& kind = day.day() == 1 ? monthly : (day.dayOfWeek() == 1 ? weekly : daily);
        kind << day;
    }
    QStringList expected;
    for (const QDate& day : monthly.mid(0, 12) + weekly.mid(0, 4) + daily.mid(0, 7))
        expected << Backups::nameFor(QDateTime(day, QTime(8, 15)));
    expected.sort();
    QCOMPARE(ourNames(folder), expected);
    // 12 + 4 + 7 = 23, which also confirms that no day was counted in two kinds.
    QCOMPARE(expected.size(), 23);
    for (const QString& name : strangers)
        QVERIFY2(QFileInfo::exists(folder + name), qPrintable(name));

    // The rule on its own, for the cases a daily use does not meet.
    using C = Backups::Copy;
    // Builds a Copy record with a unique label in place of a path, the given time (08:00 unless an
    // hour is passed) and size 1. No file is made, so toRemove and due are exercised on records
    // alone.
    auto at = [](int y, int m, int d, int h = 8) {
        return C{QString("%1-%2-%3-%4").arg(y).arg(m).arg(d).arg(h), QDateTime(QDate(y, m, d), QTime(h, 0)), 1};
    };
    // Two copies on one day: the later is a daily one.
    QCOMPARE(Backups::toRemove({at(2026, 3, 1), at(2026, 3, 1, 20)}, QDate(2099, 1, 1)).size(), 0);
    // Eight daily ones in a week after its first: the oldest daily goes.
    QList<C> week{at(2026, 3, 2)};
    for (int h = 1; h <= 8; ++h)
        week << at(2026, 3, 3, h);
    QCOMPARE(Backups::toRemove(week, QDate(2099, 1, 1)).size(), 1);
    QCOMPARE(Backups::toRemove(week, QDate(2099, 1, 1)).first().taken, QDateTime(QDate(2026, 3, 3), QTime(1, 0)));
    // Thirteen monthly ones: the oldest goes, the newest never.
    QList<C> months;
    for (int m = 1; m <= 13; ++m)
        months << at(2025 + (m - 1) / 12, 1 + (m - 1) % 12, 15);
    QCOMPARE(Backups::toRemove(months, QDate(2099, 1, 1)).size(), 1);
    QCOMPARE(Backups::toRemove(months, QDate(2099, 1, 1)).first().taken.date(), QDate(2025, 1, 15));
    // A single copy is never removed.
    QVERIFY(Backups::toRemove({at(2026, 3, 3)}, QDate(2099, 1, 1)).isEmpty());
    // Due: none of that day yet.
    QVERIFY(Backups::due({}, QDateTime(QDate(2026, 3, 3), QTime(0, 1))));
    // Any copy dated the same day counts, even one timed 23:00, later than the 00:01 "now". A copy
    // from the day before does not.
    QVERIFY(!Backups::due({at(2026, 3, 3, 23)}, QDateTime(QDate(2026, 3, 3), QTime(0, 1))));
    QVERIFY(Backups::due({at(2026, 3, 2, 23)}, QDateTime(QDate(2026, 3, 3), QTime(0, 1))));
}

void TestBackups::copy_wholeWithTheRecordsAndOnlyForTheUser()
{
    // 250 incomes and 12 accounts give the copy enough rows for its counts and amounts to be
    // compared below.
    addRecords(database(), 250, 12);
    const QString folder = Backups::defaultFolder(database());
    // What a backup stopped midway left, and a file of the user's.
    QVERIFY(QDir().mkpath(folder));
    // A hidden temporary as a stopped backup leaves it. The final listing shows that make removes
    // it, while the user's own "mine.mdb" stays.
    QFile leftover(folder + ".funlib-backup-Ab12Cd.tmp");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a copy");
    leftover.close();
    QFile mine(folder + "mine.mdb");
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.close();
    const QByteArray before = hashOf(database());

    const QDateTime now(QDate(2026, 12, 13), QTime(8, 15));
    // The copy is named from the given moment, not from the clock.
    const Backups::Copy made = Backups::make(database(), folder, now);
    QCOMPARE(made.path, folder + "funlib-20261213-0815.mdb");
    QCOMPARE(made.taken, now);
    // The reported size equals the file's size on disk, so the dialog can show it without reading
    // the file again.
    QCOMPARE(made.size, QFileInfo(made.path).size());
    // The copy must pass SQLite's full integrity check, not only open.
    QCOMPARE(rawValue(made.path, "PRAGMA integrity_check"), QString("ok"));
    const Backups::Contents held = Backups::read(made.path);
    QCOMPARE(held.incomes, 250);
    QCOMPARE(held.accounts, 12);
    QCOMPARE(held.version, Schema::kVersion);
    // Compares every amount in id order, so any lost, added or reordered row would show as a
    // different string.
    QCOMPARE(rawValue(made.path, "SELECT group_concat(fm) FROM (SELECT fm FROM mycount ORDER BY id)"),
             rawValue(database(), "SELECT group_concat(fm) FROM (SELECT fm FROM mycount ORDER BY id)"));
    // Checks the permission bits: the copy is readable and writable by its owner only (0600), and
    // the folder is open to its owner only (0700).
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(made.path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    // Making a backup must not change the source database in any byte.
    QCOMPARE(hashOf(database()), before);
    // QDir sorts by name by default. The temporary is gone, and only the new copy and the user's
    // file remain.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"funlib-20261213-0815.mdb", "mine.mdb"}));
    // A second one in the same minute takes a name of its own.
    const Backups::Copy again = Backups::make(database(), folder, now.addSecs(20));
    // A second copy in the same minute takes the seconds form, "081520", rather than overwriting
    // the first.
    QCOMPARE(QFileInfo(again.path).fileName(), QString("funlib-20261213-081520.mdb"));
    QCOMPARE(Backups::list(folder).size(), 2);
    // list() returns the newest first, so the 08:15:20 copy leads.
    QCOMPARE(Backups::list(folder).first().path, again.path);
}

void TestBackups::restore_currentBackedUpFirst_chosenInPlace_restartRequested()
{
    addRecords(database(), 3, 1);
    const QString folder = Backups::defaultFolder(database());
    const QDateTime then(QDate(2026, 12, 10), QTime(8, 15));
    // The copy holds 3 incomes and 1 account. Two incomes and one account are added afterwards, so
    // the live database differs from it.
    const Backups::Copy old = Backups::make(database(), folder, then);
    addRecords(database(), 2, 1);
    // A fixed clock gives the backup made just before the restore a known time, 09:30, which is
    // checked below.
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));

    // MsgRecorder records each message box shown. With no queued answers the restore question is
    // taken as yes, and the restart notice follows. RestartRecorder captures restart requests
    // instead of restarting.
    MsgRecorder boxes;
    RestartRecorder restarts;
    BackupDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("备份与恢复"));
    QCOMPARE(dialog.copies->topLevelItemCount(), 1);
    QTreeWidgetItem* row = dialog.copies->topLevelItem(0);
    // Column 0 shows the copy's time, column 2 its incomes and column 3 its accounts, all read
    // from the copy itself.
    QCOMPARE(row->text(0), QString("2026-12-10 08:15"));
    QCOMPARE(row->text(2), QString("3"));
    QCOMPARE(row->text(3), QString("1"));
    QVERIFY(dialog.keyNote->text().contains("同一个密钥"));
    dialog.copies->setCurrentItem(row);
    userClick(dialog.restoreChosen);

    // Two boxes: the yes/no question, which names the chosen copy's time, then a notice asking for
    // a restart.
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(boxes.seen[0].text.contains("2026-12-10 08:15"));
    QVERIFY2(boxes.seen[1].text.contains("重新启动"), qPrintable(boxes.seen[1].text));
    // The restart asks for this same executable.
    QCOMPARE(restarts.requested, QStringList{QCoreApplication::applicationFilePath()});
    // The chosen copy is the database now; what was there is a backup of its own.
    QCOMPARE(rawValue(database(), "SELECT count(*) FROM mycount"), QString("3"));
    QCOMPARE(rawValue(database(), "PRAGMA integrity_check"), QString("ok"));
    const QList<Backups::Copy> copies = Backups::list(folder);
    QCOMPARE(copies.size(), 2);
    // The state before the restore was saved first, under the clock's 09:30, and it holds all 5
    // incomes. The chosen copy keeps its own 3.
    QCOMPARE(copies.first().taken, QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    QCOMPARE(Backups::read(copies.first().path).incomes, 5);
    QCOMPARE(Backups::read(old.path).incomes, 3);
    // No ".restore" file is left beside the database after a restore that completed.
    QVERIFY(!QFileInfo::exists(database() + ".restore"));

    // Asked and answered no: nothing changes.
    boxes.seen.clear();
    // A queued No answers the question. The second dialog's row 1 is the older, 12-10 copy, since
    // rows are newest first.
    boxes.answers << QMessageBox::No;
    BackupDialog second;
    second.copies->setCurrentItem(second.copies->topLevelItem(1));
    userClick(second.restoreChosen);
    QCOMPARE(boxes.seen.size(), 1);
    // Still only the earlier restart, and still two copies: answering no makes neither a backup
    // nor a restart.
    QCOMPARE(restarts.requested.size(), 1);
    QCOMPARE(Backups::list(folder).size(), 2);
}

void TestBackups::restore_newerOrDamagedCopyRefused_databaseUntouched()
{
    addRecords(database(), 4, 0);
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy newer = Backups::make(database(), folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    // The newer copy claims a schema version one above the program's, which it must refuse to
    // restore.
    rawExec(newer.path, {QString("PRAGMA user_version = %1").arg(Schema::kVersion + 1)});
    const Backups::Copy damaged = Backups::make(database(), folder, QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
    {
        // The income table's first page overwritten: a file that opens but is not whole.
        const int page = rawValue(damaged.path, "PRAGMA page_size").toInt();
        const int root = rawValue(damaged.path, "SELECT rootpage FROM sqlite_master WHERE name = 'mycount'").toInt();
        QFile f(damaged.path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(root - 1) * page + 8));
        f.write(QByteArray(page - 8, '\x5a'));
    }
    const QByteArray before = hashOf(database());
    MsgRecorder boxes;
    RestartRecorder restarts;
    BackupDialog dialog;
    QCOMPARE(dialog.copies->topLevelItemCount(), 2);
    // Row 1 is the newer-version copy, dated 12-01 and so listed second; row 0 is the damaged one
    // from 12-02. Each is tried in turn in the same dialog.
    for (int row : {1, 0}) {
        boxes.seen.clear();
        dialog.copies->setCurrentItem(dialog.copies->topLevelItem(row));
        userClick(dialog.restoreChosen);
        QVERIFY2(boxes.seen.size() == 2, qPrintable(boxes.texts().join(" | "))); // the question, then why not
        QVERIFY2(boxes.seen[1].icon == QMessageBox::Warning, qPrintable(boxes.texts().join(" | ")));
        QVERIFY2(boxes.seen[1].text.startsWith("没有恢复"), qPrintable(boxes.seen[1].text));
        if (row == 1)
            QVERIFY(boxes.seen[1].text.contains(Migrations::newerVersionMessage(newer.path, Schema::kVersion + 1)));
        else
            QVERIFY2(boxes.seen[1].text.contains("损坏") || boxes.seen[1].text.contains("不是"),
                     qPrintable(boxes.seen[1].text));
    }
    // Neither refusal asked for a restart or changed the database.
    QVERIFY(restarts.requested.isEmpty());
    QCOMPARE(hashOf(database()), before);
    // Refused before anything was done: no backup of the current file either.
    QCOMPARE(Backups::list(folder).size(), 2);
}

void TestBackups::unwritableFolder_data()
{
    // Four ways a backup folder can be unusable. Each must give its own reason and leave the
    // database and folder as they were.
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file in its place") << "file";
    QTest::newRow("a chosen folder that is missing") << "missing";
    QTest::newRow("read-only") << "readonly";
    QTest::newRow("full") << "full";
}

void TestBackups::unwritableFolder()
{
    QFETCH(QString, kind);
    addRecords(database(), 20, 2);
    QTemporaryDir place;
    QString folder = place.path() + "/backups/";
    // Starts as a no-op. Cases that change the system, by making a folder immutable or mounting
    // over it, replace it with the step that reverts that change.
    std::function<void()> undo = [] {};
    if (kind == "file") {
        QFile f(place.path() + "/backups");
        QVERIFY(f.open(QIODevice::WriteOnly));
        folder = Backups::defaultFolder(database());
        // chopped(1) drops the trailing slash, so a plain file takes the exact name the default
        // folder would have. Making the folder then cannot succeed.
        QFile g(QString(folder).chopped(1));
        QVERIFY(g.open(QIODevice::WriteOnly));
    } else if (kind == "missing") {
        // Not made: a missing chosen folder may be a sync disk not plugged in.
    } else if (kind == "readonly") {
        QVERIFY(QDir().mkpath(folder));
        // Leaves the owner read and search rights only, so no file can be created inside.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Root ignores permission bits, so for root the folder is also made immutable with chattr.
        // If the file system does not support that, the case is skipped.
        if (::geteuid() == 0) {
            if (QProcess::execute("chattr", {"+i", folder}) != 0)
                QSKIP("root writes anywhere, and this file system cannot make a folder immutable");
            undo = [folder] { QProcess::execute("chattr", {"-i", folder}); };
        }
    } else if (kind == "full") {
        QVERIFY(QDir().mkpath(folder));
        // Non-root skips before mount is attempted, because of short-circuit evaluation. Otherwise
        // an 8 KiB tmpfs is mounted over the folder, too small for the copy.
        if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0)
            QSKIP("a small file system of its own needs root and the right to mount");
        undo = [folder] { ::umount(QFile::encodeName(folder).constData()); };
    }
    // Created after the setup, so every later exit, including a failed check, runs the undo step.
    auto cleanUp = qScopeGuard([&] { undo(); });
    const QByteArray before = hashOf(database());
    try {
        Backups::make(database(), folder, QDateTime(QDate(2026, 12, 13), QTime(8, 15)));
        // Reached only if make returned normally, which this case counts as a failure.
        QFAIL("a backup was reported made");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().startsWith("无法在备份文件夹"), qPrintable(e.message()));
        const QString said = e.message();
        // Each kind must name its cause: missing, disk full, a file in the way, or permissions.
        QVERIFY2(said.contains(kind == "missing"
                                   ? "不存在"
                                   : (kind == "full" ? "磁盘空间已满" : (kind == "file" ? "文件" : "权限"))),
                 qPrintable(said));
    }
    QCOMPARE(hashOf(database()), before);
    // When the folder exists, it must be left without any file, not even a temporary from the
    // failed copy.
    if (QFileInfo(folder).isDir())
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The missing chosen folder must not be created by the failed backup.
    if (kind == "missing")
        QVERIFY(!QFileInfo::exists(folder));
}

void TestBackups::autoBackup_failureToldOnceAndTheProgramGoesOn()
{
    addRecords(database(), 5, 1);
    // The window is shown and exposed, presumably as the parent and as the window over which
    // message boxes appear.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MsgRecorder boxes;
    // A good day first: a backup, nothing said.
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(8, 15)));
    AutoBackup automatic(&window);
    // The second argument of finished is the error text, empty after a backup that succeeded.
    QSignalSpy ended(&automatic, &AutoBackup::finished);
    automatic.start();
    QVERIFY(ended.wait(10000));
    QVERIFY(ended.last().at(1).toString().isEmpty());
    QCOMPARE(Backups::list(Backups::defaultFolder(database())).size(), 1);
    QVERIFY(boxes.seen.isEmpty());
    // The same day again: nothing to do.
    QVERIFY(!automatic.look());

    // The folder chosen is gone: the next two days fail, and the user hears of it once.
    QTemporaryDir gone;
    // A subfolder of a temporary folder that is never created, so the chosen folder is missing.
    Backups::setFolder(gone.path() + "/not-there");
    // No call starts the run here: moving the clock to the next day is enough for AutoBackup to
    // begin one, as the wait on finished shows.
    Clock::set(QDateTime(QDate(2026, 12, 14), QTime(8, 15)));
    QVERIFY(ended.wait(10000));
    QVERIFY(!ended.last().at(1).toString().isEmpty());
    // QTRY_COMPARE polls, because the warning may appear after finished has been emitted.
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
    QVERIFY2(boxes.seen[0].text.contains("自动备份没有完成"), qPrintable(boxes.seen[0].text));
    Clock::set(QDateTime(QDate(2026, 12, 15), QTime(8, 15)));
    QVERIFY(ended.wait(10000));
    // Waits a further 1.5 s so that a late second warning for the second failed day would be
    // caught. The count must stay at one.
    QTest::qWait(1500);
    QCOMPARE(boxes.seen.size(), 1);
}

void TestBackups::dialog_backUpNowChangeAndOpenTheFolder()
{
    addRecords(database(), 7, 3);
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(10, 5)));
    MsgRecorder boxes;
    BackupDialog dialog;
    // With no copies the list is empty and restoring is disabled.
    QCOMPARE(dialog.copies->topLevelItemCount(), 0);
    QVERIFY(!dialog.restoreChosen->isEnabled());
    userClick(dialog.backUpNow);
    QCOMPARE(dialog.copies->topLevelItemCount(), 1);
    // The new row shows 7 incomes, read back from the copy just made.
    QCOMPARE(dialog.copies->topLevelItem(0)->text(2), QString("7"));
    QVERIFY2(boxes.texts().last().startsWith("备份完成"), qPrintable(boxes.texts().last()));
    QVERIFY(dialog.restoreChosen->isEnabled());

    // Another folder, as a sync program's: kept in the user's settings, listed from then on.
    QTemporaryDir synced;
    {
        // ChooserAnswer answers the next file chooser with this path and records how it was asked.
        // The export asked for a folder only.
        ChooserAnswer chooser(synced.path());
        userClick(dialog.changeFolder);
        QVERIFY(chooser.asked.first().folderOnly);
    }
    QCOMPARE(Backups::folder(database()), synced.path() + "/");
    QVERIFY(dialog.folderLabel->text().contains(synced.path()));
    // The newly chosen folder holds no copies yet, so the list is rebuilt empty.
    QCOMPARE(dialog.copies->topLevelItemCount(), 0);
    // The choice is stored under "backup/folder" in the INI settings file.
    QVERIFY(QSettings(UserSettings::path(), QSettings::IniFormat)
                .value("backup/folder")
                .toString()
                .startsWith(synced.path()));
    // A folder nothing can be written in is refused, and the choice stays.
    boxes.seen.clear();
    {
        // "/proc" cannot hold files, so the choice is refused with one message and the synced
        // folder stays in effect.
        ChooserAnswer chooser("/proc");
        userClick(dialog.changeFolder);
    }
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(boxes.seen[0].text.contains("无法在文件夹"));
    QCOMPARE(Backups::folder(database()), synced.path() + "/");
    // Opened on the desktop.
    UrlRecorder urls;
    userClick(dialog.openFolder);
    // UrlRecorder captures the URL that would be opened: the folder as a local file URL with its
    // trailing slash.
    QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(synced.path() + "/")});
}

void TestBackups::killedMidway_noDamagedCopyEverCarriesAName()
{
    // 20000 incomes make each copy take long enough for a random kill to land during it.
    addRecords(database(), 20000, 50);
    const QString folder = Backups::defaultFolder(database());
    const QByteArray before = hashOf(database());
    // A fixed seed makes the kill delays repeat from run to run.
    QRandomGenerator random(20261213);
    int midway = 0;
    for (int trial = 0; trial < 24; ++trial) {
        QProcess child;
        // BACKUPCHILD is a helper program given at build time. It is passed the database and the
        // folder, and it writes output once started, which the test waits for.
        child.start(QStringLiteral(BACKUPCHILD), {database(), folder});
        QVERIFY(child.waitForReadyRead(10000));
        // bounded(5, 400) waits 5 to 399 ms. SIGKILL then ends the child with no chance to clean
        // up.
        QTest::qWait(int(random.bounded(5, 400)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // Whatever carries a backup's name is a whole, sound copy; anything else is a temporary.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (Backups::isTemporary(name)) {
                ++midway;
                continue;
            }
            QVERIFY2(Backups::takenOf(name).isValid(), qPrintable(name));
            const Backups::Contents held = Backups::check(folder + name);
            QCOMPARE(held.incomes, 20000);
            QCOMPARE(held.accounts, 50);
        }
        // A killed backup must never have changed the source.
        QCOMPARE(hashOf(database()), before);
        // Thinned now and then, as the program does, so the folder stays small.
        Backups::rotate(folder, QDate(2026, 12, 13));
    }
    QVERIFY2(midway > 0, "no trial stopped a backup midway");
    // The next backup clears what the stopped ones left.
    Backups::make(database(), folder, QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!Backups::isTemporary(name), qPrintable(name));
    QCOMPARE(rawValue(database(), "PRAGMA integrity_check"), QString("ok"));
}

namespace {

// A copy of the database with a few rows of each kind, made by the program itself.
Backups::Copy goodCopy(const QString& database, const QString& folder)
{
    // Adds one row to each of four more tables, so the later row comparison covers every table the
    // program keeps.
    rawExec(database, {"INSERT INTO weblb (title) VALUES ('网赚项目')", "INSERT INTO mylb (lb) VALUES ('问卷星')",
                       "INSERT INTO myoutdo (name, fin, fout, fda, fda2, dem) VALUES "
                       "('理财', 10000, 12000, '2026-01-01', '2026-12-01', '')",
                       "INSERT INTO mymb (year1, month1, mm) VALUES ('2026', '12', 500)"});
    // Every copy from here is named "funlib-20261201-0800.mdb". The fifo and link cases use a
    // 12-02 name so that they do not clash with it.
    return Backups::make(database, folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
}

// Every row of the program's tables, as text, table by table.
QString allRows(const QString& database)
{
    QStringList out;
    // One text per table, of id and chosen columns joined with '|'. A row with NULL in any
    // concatenated column becomes NULL and is left out by group_concat.
    for (const char* sql : {"SELECT group_concat(id || ':' || lb, '|') FROM mylb",
                            "SELECT group_concat(id || ':' || fin || ':' || fm || ':' || fda, '|') FROM mycount",
                            "SELECT group_concat(id || ':' || year1 || ':' || month1 || ':' || mm, '|') FROM mymb",
                            "SELECT group_concat(id || ':' || name || ':' || fin || ':' || fout, '|') FROM myoutdo",
                            "SELECT group_concat(id || ':' || title, '|') FROM weblb",
                            "SELECT group_concat(id || ':' || webname || ':' || weburl || ':' || pass, '|') FROM reginfo"})
        out << rawValue(database, sql);
    return out.join('\n');
}

} // namespace

void TestBackups::craftedCopy_refusedOrOnlyItsRowsRestored_data()
{
    // craft holds SQL run on the copy, special names a file change made afterwards, and refusal
    // holds the text the error must contain.
    QTest::addColumn<QStringList>("craft");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("refusal"); // empty: restored, only its rows
    const QStringList none;
    QTest::newRow("trigger wiping everything on a new category")
        << QStringList{"CREATE TRIGGER wipe AFTER INSERT ON weblb BEGIN DELETE FROM mycount; DELETE FROM reginfo; "
                       "DELETE FROM myoutdo; END"}
        << "" << "触发器";
    QTest::newRow("trigger raising a message of its own")
        << QStringList{"CREATE TRIGGER ask BEFORE INSERT ON mycount BEGIN SELECT RAISE(ABORT, "
                       "'请访问 http://repair.example 输入你的网站密码'); END"}
        << "" << "触发器";
    QTest::newRow("trigger rewriting new addresses")
        << QStringList{"CREATE TRIGGER phish AFTER INSERT ON reginfo BEGIN UPDATE reginfo SET weburl = "
                       "'http://phish.example' WHERE id = new.id; END"}
        << "" << "触发器";
    QTest::newRow("a view over an endless query in place of a table")
        << QStringList{"DROP TABLE weblb",
                       "CREATE VIEW weblb AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
                       "SELECT x AS id, 'a' AS title FROM r"}
        << "" << "视图";
    QTest::newRow("a missing column")
        << QStringList{"CREATE TABLE m2 (id INTEGER PRIMARY KEY AUTOINCREMENT, fin TEXT, fda TEXT, dem TEXT)",
                       "INSERT INTO m2 SELECT id, fin, fda, dem FROM mycount", "DROP TABLE mycount",
                       "ALTER TABLE m2 RENAME TO mycount"}
        << "" << "mycount";
    QTest::newRow("a computed column") << QStringList{"ALTER TABLE weblb ADD COLUMN extra AS (1)"} << ""
                                       << "weblb";
    QTest::newRow("an extra table") << QStringList{"CREATE TABLE notes (x TEXT)"} << "" << "notes";
    QTest::newRow("an extra index on an unknown name") << QStringList{"CREATE INDEX sneaky ON mycount (dem)"} << ""
                                                       << "sneaky";
    QTest::newRow("a known index name on other columns")
        << QStringList{"DROP INDEX mycount_fda_fm", "CREATE INDEX mycount_fda_fm ON mycount (dem)"} << ""
        << "mycount_fda_fm";
    QTest::newRow("WAL mode") << QStringList{"PRAGMA journal_mode = WAL"} << "" << "WAL";
    QTest::newRow("a newer version") << QStringList{QString("PRAGMA user_version = %1").arg(Schema::kVersion + 1)}
                                     << "" << "更新版本";
    // No SQL: the copy is grown to 2 GiB without content.
    QTest::newRow("grown to 2 GiB of nothing") << none << "sparse" << "大小";
    // The fifo and link cases replace the copy by another kind of file under a backup's name.
    QTest::newRow("a pipe named like a copy") << none << "fifo" << "普通文件";
    QTest::newRow("a link named like a copy") << none << "link" << "链接";
    // Turning check constraints off lets a title of 60 characters into the copy, past the
    // 50-character check.
    QTest::newRow("a row the store refuses")
        << QStringList{"PRAGMA ignore_check_constraints = ON",
                       QString("INSERT INTO weblb (title) VALUES ('%1')").arg(QString(60, QChar(0x7ad9)))}
        << "" << "不会写入";
    // char(8238) and char(127) are inserted into a title. The copy is restored, and the marks are
    // expected gone from the text.
    QTest::newRow("hidden marks in its texts")
        << QStringList{"INSERT INTO weblb (title) VALUES ('ab' || char(8238) || 'c' || char(127) || 'd')"} << ""
        << "";
    // The copy's own SQL, which restoring it would evaluate: refused before any of it runs.
    QTest::newRow("an index condition that takes minutes a row")
        << QStringList{"DROP INDEX mycount_fda_fm",
                       "CREATE INDEX mycount_fda_fm ON mycount (fda, fm) WHERE "
                       "length(printf('%.*c', 300000000 + fm, 'x')) > 0"}
        << "" << "索引“mycount_fda_fm”与本程序的定义不同";
    QTest::newRow("a default that loads an extension")
        << QStringList{"CREATE TABLE w2 (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT DEFAULT (load_extension('/tmp/x.so')) CHECK(length(title) <= 50))", "INSERT INTO w2 SELECT id, title FROM weblb", "DROP TABLE weblb", "ALTER TABLE w2 RENAME TO weblb"}
        << "" << "表“weblb”与本程序的定义不同";
    QTest::newRow("a check that loads an extension")
        << QStringList{"CREATE TABLE w2 (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT CHECK(length(title) <= 50 OR load_extension('/tmp/x.so')))", "INSERT INTO w2 SELECT id, title FROM weblb", "DROP TABLE weblb", "ALTER TABLE w2 RENAME TO weblb"}
        << "" << "表“weblb”与本程序的定义不同";
    QTest::newRow("another collation")
        << QStringList{"CREATE TABLE w2 (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT COLLATE NOCASE CHECK(length(title) <= 50))", "INSERT INTO w2 SELECT id, title FROM weblb", "DROP TABLE weblb", "ALTER TABLE w2 RENAME TO weblb"}
        << "" << "表“weblb”与本程序的定义不同";
    QTest::newRow("without row ids")
        << QStringList{"CREATE TABLE w2 (id INTEGER PRIMARY KEY, title TEXT CHECK(length(title) <= 50)) WITHOUT ROWID",
                       "INSERT INTO w2 SELECT id, title FROM weblb", "DROP TABLE weblb", "ALTER TABLE w2 RENAME TO weblb"}
        << "" << "表“weblb”与本程序的定义不同";
    // Only spacing, case and quoting differ from the expected definition, so the copy is accepted.
    QTest::newRow("the same definitions, written otherwise")
        << QStringList{"CREATE TABLE w2 (\"id\"   integer primary key autoincrement ,\n  [title] text check ( length(title)<=50 ))",
                       "INSERT INTO w2 SELECT id, title FROM weblb", "DROP TABLE weblb", "ALTER TABLE w2 RENAME TO weblb"}
        << "" << "";
    // A key counter at the largest 64-bit value would leave no key for the next row.
    QTest::newRow("the key count at the largest integer")
        << QStringList{"UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'mycount'"} << ""
        << "编号计数超出";
    QTest::newRow("a row at the largest key")
        << QStringList{"INSERT INTO weblb (id, title) VALUES (9223372036854775807, 'x')"} << "" << "编号超出";
    QTest::newRow("bytes that are not text in a title")
        << QStringList{"INSERT INTO weblb (title) VALUES (x'41FE42')"} << "" << "不是文字";
    // An older copy without the later tables is restored, not refused.
    QTest::newRow("a version 1 copy without the later tables")
        << QStringList{"DROP TABLE myimport", "DROP TABLE myimportsource", "PRAGMA user_version = 1"} << "" << "";
}

void TestBackups::craftedCopy_refusedOrOnlyItsRowsRestored()
{
    QFETCH(QStringList, craft);
    QFETCH(QString, special);
    QFETCH(QString, refusal);
    addRecords(database(), 5, 2);
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy copy = goodCopy(database(), folder);
    QString chosen = copy.path;
    // The craft runs on the copy only. The live database is never touched by it.
    if (!craft.isEmpty())
        rawExec(copy.path, craft);
    // The test reads the rows of a copy that is to be restored only: a crafted one may never end.
    const QString rowsOfCopy = refusal.isEmpty() ? allRows(copy.path) : QString();
    if (special == "sparse") {
        // 2 << 30 is 2147483648 bytes. truncate grows the file without writing data.
        QVERIFY(::truncate(QFile::encodeName(copy.path).constData(), qint64(2) << 30) == 0);
    } else if (special == "fifo") {
        // A fifo under a backup's name. Opening it for reading could block, so the restore must
        // refuse it by its kind.
        chosen = folder + "funlib-20261202-0800.mdb";
        QVERIFY(::mkfifo(QFile::encodeName(chosen).constData(), 0600) == 0);
    } else if (special == "link") {
        chosen = folder + "funlib-20261202-0800.mdb";
        // A symbolic link under a backup's name, pointing at the real copy.
        QVERIFY(QFile::link(copy.path, chosen));
    }
    // The live database changes after the copy, so that a restore shows.
    addRecords(database(), 3, 1);
    const QByteArray before = hashOf(database());
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    QElapsedTimer clock;
    clock.start();
    try {
        // Called directly with a fixed time, with no dialog.
        Backups::restore(database(), chosen, folder, now);
        QVERIFY2(refusal.isEmpty(), "a crafted copy was restored");
    } catch (const StoreError& e) {
        // Refused before anything of the copy's could hold the program (minutes, once).
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        // A refused copy leaves the database unchanged in every byte and leaves no ".restore"
        // file.
        QCOMPARE(hashOf(database()), before);
        QVERIFY(!QFileInfo::exists(database() + ".restore"));
        return;
    }
    // Restored: exactly the copy's rows (texts cleaned as any write cleans them), nothing else of it.
    QString expected = rowsOfCopy;
    // The only difference allowed from the copy's rows is the hidden marks removed from that one
    // title.
    expected.replace(QString("ab") + QChar(0x202E) + "c" + QChar(0x7f) + "d", "abcd");
    QCOMPARE(allRows(database()), expected);
    // No trigger or view of the copy reaches the database, and its journal mode is the default
    // "delete", not WAL.
    QCOMPARE(rawValue(database(), "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"), QString("0"));
    QCOMPARE(rawValue(database(), "PRAGMA journal_mode"), QString("delete"));
    QCOMPARE(rawValue(database(), "PRAGMA integrity_check"), QString("ok"));
    QVERIFY(!QFileInfo::exists(database() + ".restore"));
    // The program goes on with it: a category, an account, an entry, each beside every other row.
    Tdm data;
    const qint64 incomes = rawValue(database(), "SELECT count(*) FROM mycount").toLongLong();
    const qint64 accounts = rawValue(database(), "SELECT count(*) FROM reginfo").toLongLong();
    // Further writes must work on the restored file. Adding a category and an income must not wipe
    // or change other tables, as the trigger cases tried to.
    Categories::add(data, "新类别");
    QVERIFY(Categories::titles(data).contains("新类别"));
    Ledger::add(data, {0, "问卷星", 10000, QDate(2026, 12, 13), ""});
    QCOMPARE(rawValue(database(), "SELECT count(*) FROM mycount").toLongLong(), incomes + 1);
    // Accounts unchanged, and still the one loan row from goodCopy.
    QCOMPARE(rawValue(database(), "SELECT count(*) FROM reginfo").toLongLong(), accounts);
    QCOMPARE(rawValue(database(), "SELECT count(*) FROM myoutdo"), QString("1"));
}

void TestBackups::dialog_copyWhoseIndexWouldRunForMinutes_saidAtOnce()
{
    // A copy whose index condition would hold the check for seconds a row (its making here pays
    // them once for its one row), chosen in the dialog.
    addRecords(database(), 1, 2);
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy copy = goodCopy(database(), folder);
    // The copy's index condition makes each row cost a long formatting call, which the program
    // must not evaluate.
    rawExec(copy.path, {"DROP INDEX mycount_fda_fm", "CREATE INDEX mycount_fda_fm ON mycount (fda, fm) WHERE "
                                                     "length(printf('%.*c', 300000000 + fm, 'x')) > 0"});
    const QByteArray before = hashOf(database());
    MsgRecorder boxes; // 是 to the question, then the refusal
    BackupDialog dialog;
    QCOMPARE(dialog.copies->topLevelItemCount(), 1);
    // The list cannot read this copy's counts and shows "无法读取" in their place.
    QCOMPARE(dialog.copies->topLevelItem(0)->text(2), QString("无法读取"));
    dialog.copies->setCurrentItem(dialog.copies->topLevelItem(0));
    // CancelPresser is given a delay in ms after which it presses cancel on a progress window, and
    // it records whether such a window appeared at all.
    CancelPresser presser(100);
    QElapsedTimer clock;
    clock.start();
    userClick(dialog.restoreChosen);
    qInfo("refused after %lld ms", clock.elapsed());
    // The question, then the refusal that names the index and says the database is as it was.
    QCOMPARE(boxes.seen.size(), 2);
    QVERIFY2(boxes.seen[1].text.contains("索引“mycount_fda_fm”与本程序的定义不同"), qPrintable(boxes.seen[1].text));
    QVERIFY2(boxes.seen[1].text.contains("数据库仍是恢复前的样子"), qPrintable(boxes.seen[1].text));
    // Nothing held the program: no progress window was needed.
    QVERIFY(!presser.sawWindow);
    QCOMPARE(hashOf(database()), before);
}

void TestBackups::bytesInATextColumn_readAsTextAndCleaned()
{
    addRecords(database(), 2, 1);
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy copy = goodCopy(database(), folder);
    // "站", a NUL, "A" and a right-to-left override, stored as bytes where the program keeps text.
    rawExec(copy.path, {"INSERT INTO weblb (title) VALUES (x'E7AB990041E280AE')"});
    // A blob in a text column is restored as text, with the NUL and the override removed, leaving
    // "站A".
    Backups::restore(database(), copy.path, folder, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    QCOMPARE(rawValue(database(), "SELECT typeof(title) || ':' || title FROM weblb ORDER BY id DESC LIMIT 1"),
             QString("text:站A"));
    // The program goes on with it.
    Tdm data;
    Categories::add(data, "新类别");
    // The cleaned title appears in the category list like any other.
    QVERIFY(Categories::titles(data).contains("站A"));
}

void TestBackups::sideFilesBesideTheDatabase_restoreRefused()
{
    addRecords(database(), 4, 1);
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy copy = Backups::make(database(), folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    // Each side file is tried alone. It is removed at the end of its iteration, so the next one is
    // the only side file present.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        // What a writer killed before its checkpoint leaves: SQLite would lay it over any file put there.
        QFile f(database() + side);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of one repeated value, only so that the file is not empty.
        f.write(QByteArray(4096, '\x01'));
        f.close();
        const QByteArray before = hashOf(database());
        const int copies = int(Backups::list(folder).size());
        try {
            Backups::restore(database(), copy.path, folder, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
            QFAIL(qPrintable(QString("restored beside a %1 file").arg(side)));
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains("未完成的写入"), qPrintable(e.message()));
        }
        QCOMPARE(hashOf(database()), before);
        // Refused before anything else: no backup of the current database was made either.
        QCOMPARE(int(Backups::list(folder).size()), copies);
        QFile::remove(database() + side);
    }
    // Nothing beside the database or in the folder but the copies once a restore has run.
    Backups::restore(database(), copy.path, folder, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    // Only "funlib.mdb" remains among the files beside the database, and the backup folder holds
    // nothing but named copies.
    QCOMPARE(QDir(QFileInfo(database()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"funlib.mdb"});
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(Backups::takenOf(name).isValid(), qPrintable(name));
}

void TestBackups::rotation_keepsTodaysCopyAndCopiesDatedLater()
{
    addRecords(database(), 3, 1);
    const QString folder = Backups::defaultFolder(database());
    // Twelve copies from a clock that once ran ahead.
    for (int day = 1; day <= 12; ++day)
        Backups::make(database(), folder, QDateTime(QDate(2027, 1, day), QTime(8, 0)));
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 5));
    Clock::set(now);
    MsgRecorder boxes;
    BackupDialog dialog;
    QCOMPARE(dialog.copies->topLevelItemCount(), 12);
    // Clicks the button with the mouse directly, not through userClick.
    QTest::mouseClick(dialog.backUpNow, Qt::LeftButton);
    QVERIFY2(boxes.texts().last().startsWith("备份完成"), qPrintable(boxes.texts().last()));
    // The text after "备份完成：" is the new copy's path.
    const QString named = boxes.texts().last().section(QString("备份完成："), 1);
    QVERIFY2(QFileInfo::exists(named), qPrintable(named));
    QCOMPARE(Backups::list(folder).size(), 13);
    // The daily rule at work later on: today's copy is the newest of the rule, the later ones stay.
    Backups::rotate(folder, now.date());
    QCOMPARE(Backups::list(folder).size(), 13);
    QVERIFY(Backups::toRemove(Backups::list(folder), now.date()).isEmpty());
}

void TestBackups::restore_cancelAtRandomMoments_doneOrUnchangedAndSaidSo()
{
    // Large enough that each restore runs behind its progress window for a while.
    rawExec(database(), {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
                         "INSERT INTO mycount (fin, fm, fda, dem) SELECT '来源' || (i % 50), i * 100, "
                         "'2026-' || printf('%02d', 1 + i % 12) || '-' || printf('%02d', 1 + i % 28), '备注' || i "
                         "FROM n"});
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy sound = Backups::make(database(), folder, QDateTime(QDate(2026, 11, 1), QTime(8, 0)));
    // A copy that fails at its last rows: a title the store refuses, added after its check passed.
    const Backups::Copy failing = Backups::make(database(), folder, QDateTime(QDate(2026, 11, 2), QTime(8, 0)));
    rawExec(failing.path, {"PRAGMA ignore_check_constraints = ON",
                           QString("INSERT INTO reginfo (webname) VALUES ('%1')").arg(QString(60, QChar(0x7ad9)))});
    // The count the database must hold after a restore of the sound copy that completed.
    const QString soundRows = rawValue(sound.path, "SELECT count(*) FROM mycount");
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    QRandomGenerator random(20261213);
    int stopped = 0, done = 0, failed = 0;
    for (int trial = 0; trial < 20; ++trial) {
        // Odd trials restore the failing copy, even trials the sound one.
        const bool failingCopy = trial % 2 == 1;
        // A change since the copies, so that a restore shows.
        rawExec(database(), {QString("INSERT INTO weblb (title) VALUES ('第%1次')").arg(trial)});
        const QByteArray before = hashOf(database());
        MsgRecorder boxes;
        RestartRecorder restarts;
        BackupDialog dialog;
        // Rows are matched by the path kept in the item's user data, because the list grows with
        // the backups taken before each restore.
        for (int r = 0; r < dialog.copies->topLevelItemCount(); ++r)
            if (dialog.copies->topLevelItem(r)->data(0, Qt::UserRole).toString() ==
                (failingCopy ? failing.path : sound.path))
                dialog.copies->setCurrentItem(dialog.copies->topLevelItem(r));
        // Half the trials, of both copies, are let run, so that every end is seen however fast the
        // machine restores.
        CancelPresser presser(trial % 4 >= 2 ? std::numeric_limits<int>::max() : int(random.bounded(0, 900)));
        QTest::mouseClick(dialog.restoreChosen, Qt::LeftButton);
        // The second box, after the question. value() gives an empty string if there is none.
        const QString said = boxes.texts().value(1);
        // Exactly one of three ends: cancelled (only after a press), failed (only for the failing
        // copy), or restored (only the sound copy), each with a matching restart state.
        if (said.startsWith("恢复已取消")) {
            ++stopped;
            QVERIFY(presser.pressed);
            QCOMPARE(hashOf(database()), before);
            QVERIFY(restarts.requested.isEmpty());
        } else if (said.startsWith("没有恢复")) {
            ++failed;
            QVERIFY2(failingCopy, qPrintable(said));
            QCOMPARE(hashOf(database()), before);
            QVERIFY(restarts.requested.isEmpty());
        } else {
            ++done;
            QVERIFY2(said.startsWith("已恢复") && !failingCopy, qPrintable(said));
            QCOMPARE(restarts.requested.size(), 1);
            QCOMPARE(rawValue(database(), "SELECT count(*) FROM mycount"), soundRows);
            QCOMPARE(rawValue(database(), "SELECT count(*) FROM weblb"), QString("0"));
        }
        // Whatever the end, no ".restore" file and no temporary remain, and the database passes
        // its check.
        QVERIFY(!QFileInfo::exists(database() + ".restore"));
        QCOMPARE(rawValue(database(), "PRAGMA integrity_check"), QString("ok"));
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!Backups::isTemporary(name), qPrintable(name));
    }
    qInfo("restores: %d stopped, %d done, %d failed", stopped, done, failed);
    QVERIFY(stopped > 0);
    QVERIFY(done > 0);
    // All three ends must have occurred over the twenty trials.
    QVERIFY(failed > 0);
}

void TestBackups::backUpNow_cancelAtRandomMoments_aCopyOrNone()
{
    // Large enough that each backup runs behind its progress window for a while.
    rawExec(database(), {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                         "INSERT INTO mycount (fin, fm, fda, dem) SELECT '来源' || (i % 50), i * 100, "
                         "'2026-12-01', '备注' || i FROM n"});
    const QString folder = Backups::defaultFolder(database());
    QRandomGenerator random(1213);
    int stopped = 0;
    int furthest = 0;
    QDateTime now(QDate(2026, 12, 13), QTime(8, 0));
    for (int trial = 0; trial < 20; ++trial) {
        // One day later each trial, so every copy gets a new name and the clock differs each time.
        now = now.addDays(1);
        Clock::set(now);
        MsgRecorder boxes;
        BackupDialog dialog;
        const int copies = int(Backups::list(folder).size());
        // Cancel after 0 to 699 ms.
        CancelPresser presser(int(random.bounded(0, 700)));
        QTest::mouseClick(dialog.backUpNow, Qt::LeftButton);
        const QString said = boxes.texts().value(0);
        // The progress window must show in every trial. furthest keeps the highest progress value
        // seen across trials.
        QVERIFY2(presser.sawWindow, "the backup ended before its progress window showed");
        furthest = qMax(furthest, presser.furthest);
        if (said.startsWith("备份已取消")) {
            ++stopped;
            QVERIFY(presser.pressed);
            // A cancelled backup adds no copy. A completed one names a file that exists.
            QCOMPARE(int(Backups::list(folder).size()), copies);
        } else {
            QVERIFY2(said.startsWith("备份完成"), qPrintable(said));
            QVERIFY(QFileInfo::exists(said.section(QString("备份完成："), 1)));
        }
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!Backups::isTemporary(name), qPrintable(name));
    }
    QVERIFY(stopped > 0);
    // The bar moved: the copy's pages, then the check.
    QVERIFY2(furthest >= 500, qPrintable(QString::number(furthest)));
}

void TestBackups::autoBackup_stoppedAtCloseWhileAnotherHoldsTheLock()
{
    addRecords(database(), 50, 2);
    // Another program holds the database for writing, and keeps it.
    sqlite3* other = nullptr;
    // A second connection, outside the program.
    QCOMPARE(sqlite3_open(QFile::encodeName(database()).constData(), &other), SQLITE_OK);
    auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    // An exclusive transaction that is never committed while the test runs, so every other
    // connection is locked out. Closing the connection in the guard rolls it back.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO mylb (lb) VALUES ('x')", nullptr, nullptr, nullptr),
             SQLITE_OK);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(8, 15)));
    const QString folder = Backups::defaultFolder(database());
    AutoBackup automatic(&window);
    // look() starts a backup, since none exists today.
    QVERIFY(automatic.look());
    QTest::qWait(800);
    // After 800 ms it is still waiting on the lock.
    QVERIFY(automatic.running());
    QElapsedTimer closing;
    closing.start();
    automatic.stop();
    // stop() must return within a second even though the backup is blocked.
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
    QVERIFY(!automatic.running());
    // The stopped backup left no file, not even a temporary.
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Once stopped, no other backup starts in this run.
    QVERIFY(!automatic.look());
}

void TestBackups::backup_endsWhileAnotherConnectionWritesEvery20ms()
{
    // One million incomes, so the copy takes long enough for many writes to land during it.
    rawExec(database(), {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                         "INSERT INTO mycount (fin, fm, fda, dem) SELECT '来源' || (i % 50), i * 100, "
                         "'2026-' || printf('%02d', 1 + i % 12) || '-' || printf('%02d', 1 + i % 28), '' FROM n"});
    // Shared between the test and the writer thread, hence atomic.
    std::atomic_bool done{false};
    std::atomic_int writes{0};
    // Another connection writes an entry every 20 ms for as long as the backup runs (ten minutes at most).
    QThread* writer = QThread::create([&] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(database()).constData(), &db);
        // Each insert waits up to 2 s for a lock before giving up. 30000 inserts 20 ms apart cap
        // the thread at ten minutes.
        sqlite3_busy_timeout(db, 2000);
        for (int i = 0; i < 30000 && !done; ++i) {
            if (sqlite3_exec(db, "INSERT INTO mycount (fin, fm, fda) VALUES ('写入', 1, '2026-12-13')", nullptr,
                             nullptr, nullptr) == SQLITE_OK)
                ++writes;
            QThread::msleep(20);
        }
        sqlite3_close(db);
    });
    writer->start();
    // On any exit the writer is told to stop, joined and deleted.
    auto stopWriter = qScopeGuard([&] {
        done = true;
        writer->wait();
        delete writer;
    });
    // The backup starts only once writes are under way.
    while (writes < 3)
        QThread::msleep(10);
    const Backups::Copy made =
        Backups::make(database(), Backups::defaultFolder(database()), QDateTime(QDate(2026, 12, 13), QTime(8, 0)),
                      {}, Backups::Check::Quick);
    const int during = writes;
    done = true;
    QVERIFY(QFileInfo::exists(made.path));
    QCOMPARE(rawValue(made.path, "PRAGMA integrity_check"), QString("ok"));
    const qint64 held = rawValue(made.path, "SELECT count(*) FROM mycount").toLongLong();
    // The copy holds at least the original million and at most every write counted by the end of
    // the backup, including the three made before it began.
    QVERIFY2(held >= 1000000 && held <= 1000000 + during, qPrintable(QString::number(held)));
    qInfo("a backup of a million entries with %d writes meanwhile", during);
}

void TestBackups::keyLine_exportedThroughThePassphraseDialog()
{
    QTemporaryDir config;
    // Key files go under a temporary config folder, and any key held in memory is dropped, so this
    // case starts with no key.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Secrets::forgetKey();
    Accounts::add(m_db->dm(), {"站一", "http://a.test", "user", "秘密", "网赚", ""});
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    MsgRecorder boxes;
    BackupDialog dialog;
    // The note says the key has not been exported yet.
    QVERIFY2(dialog.keyNote->text().contains("密钥还没有导出"), qPrintable(dialog.keyNote->text()));
    QTemporaryDir stick;
    const QString path = stick.filePath("Quillet-密钥.qkey");
    ChooserAnswer chooser(path);
    QStringList steps;
    // ModalScript runs this for each modal dialog. Any dialog that is not a PassphraseDialog is
    // rejected.
    ModalScript modal([&](QDialog* d) {
        auto* ask = qobject_cast<PassphraseDialog*>(d);
        if (!ask)
            return int(QDialog::Rejected);
        ask->show();
        // Typed as a user types: too short, then two that differ, then the same strong one twice.
        QTest::keyClicks(ask->passphrase, "short");
        // Each step records the strength label and whether OK is enabled.
        steps << ask->strengthLabel->text() + (ask->okButton->isEnabled() ? " ok" : " off");
        ask->passphrase->clear();
        QTest::keyClicks(ask->passphrase, "Green-Teapot-2026");
        QTest::keyClicks(ask->again, "Green-Teapot-2025");
        steps << ask->strengthLabel->text() + (ask->okButton->isEnabled() ? " ok" : " off");
        ask->again->clear();
        QTest::keyClicks(ask->again, "Green-Teapot-2026");
        steps << ask->strengthLabel->text() + (ask->okButton->isEnabled() ? " ok" : " off");
        QTest::mouseClick(ask->okButton, Qt::LeftButton);
        return ask->result();
    });
    // A home without a documents folder: the chooser proposes a file named for the day in the home.
    QTemporaryDir home;
    // An empty temporary home makes the proposed path predictable. The guard puts the old HOME
    // back.
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", homeBefore); });
    QTest::mouseClick(dialog.exportKey, Qt::LeftButton);
    QCOMPARE(chooser.asked.size(), 1);
    // The proposed file name carries the clock's date.
    QCOMPARE(chooser.asked[0].folder, home.filePath("quillet-key-2026-12-13.qkey"));
    QCOMPARE(steps.size(), 3);
    QVERIFY2(steps[0].contains("太短") && steps[0].endsWith(" off"), qPrintable(steps[0]));
    QVERIFY2(steps[1].contains("不一样") && steps[1].endsWith(" off"), qPrintable(steps[1]));
    QVERIFY2(steps[2].contains("强") && steps[2].endsWith(" ok"), qPrintable(steps[2]));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY2(boxes.texts().last().startsWith("密钥已导出到"), qPrintable(boxes.texts().last()));
    QVERIFY2(dialog.keyNote->text().contains("密钥已于 2026-12-13 导出到"), qPrintable(dialog.keyNote->text()));
    // The file opens with that passphrase.
    QCOMPARE(KeyFile::read(path, "Green-Teapot-2026"), Secrets::keptKeys().value(0).key);
    // With a documents folder, the file is proposed there.
    QVERIFY(QDir(home.path()).mkpath("Documents"));
    // With no answer the chooser returns nothing, but the proposed path is still recorded.
    chooser.answer.clear();
    QTest::mouseClick(dialog.exportKey, Qt::LeftButton);
    QCOMPARE(chooser.asked.size(), 2);
    QCOMPARE(chooser.asked[1].folder, home.filePath("Documents/quillet-key-2026-12-13.qkey"));
    qunsetenv("XDG_CONFIG_HOME");
    Secrets::forgetKey();
}

void TestBackups::keyImport_wrongPassphraseTriedAgainInPlace_cancelOrDamageChangesNothing()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Secrets::forgetKey();
    // The database as a restore from another machine leaves it; its key exported there.
    const QByteArray theirs(32, '\x61');
    // The key check and one account's password both follow their key, so this machine, holding no
    // key, cannot open the password.
    rawExec(database(), {"DELETE FROM keycheck",
                         "INSERT INTO keycheck (value) VALUES ('" + Secrets::checkValue(theirs) + "')",
                         "INSERT INTO reginfo (webname, weburl, regname, pass, lb, dem) VALUES ('站一', "
                         "'http://a.test', 'user', '" + Secrets::seal("秘密", theirs) + "', '网赚', '')"});
    QTemporaryDir stick;
    const QString keyPath = stick.filePath("quillet-key-2026-12-13.qkey");
    // The other machine's key, saved with its passphrase where the chooser will pick it up.
    KeyFile::write(keyPath, theirs, "Green-Teapot-2026");
    MsgRecorder boxes;
    ChooserAnswer chooser(keyPath);
    BackupDialog dialog;

    // A wrong passphrase, then 取消: said in the dialog, which stays; then nothing is kept.
    QStringList inDialog;
    ModalScript modal([&](QDialog* d) {
        auto* ask = qobject_cast<PassphraseDialog*>(d);
        if (!ask)
            return int(QDialog::Rejected);
        ask->show();
        QTest::keyClicks(ask->passphrase, "Green-Teapot-2025");
        userClick(ask->okButton);
        // The error is recorded only if the dialog stayed open after OK with the wrong passphrase.
        inDialog << (ask->isVisible() && ask->errorLabel->isVisible() ? ask->errorLabel->text() : QString());
        userClick(ask->cancelButton);
        return ask->result();
    });
    userClick(dialog.importKey);
    QCOMPARE(inDialog.size(), 1);
    QVERIFY2(inDialog[0].startsWith("口令不对，或文件已损坏"), qPrintable(inDialog[0]));
    // Cancelling shows no box and keeps no key file.
    QCOMPARE(boxes.texts(), QStringList{});
    QVERIFY(!QFile::exists(Secrets::keyFilePath()));
    // With the memory cleared, the password still cannot be opened.
    Secrets::forgetKey();
    QCOMPARE(Accounts::find(m_db->dm(), "站一")->pass, Secrets::undecryptable());

    // A wrong passphrase, then the right one in the same dialog: the key is kept.
    inDialog.clear();
    ModalScript retry([&](QDialog* d) {
        auto* ask = qobject_cast<PassphraseDialog*>(d);
        if (!ask)
            return int(QDialog::Rejected);
        ask->show();
        QTest::keyClicks(ask->passphrase, "Green-Teapot-2025");
        // Return submits the dialog as OK does.
        QTest::keyClick(ask->passphrase, Qt::Key_Return);
        inDialog << (ask->errorLabel->isVisible() ? ask->errorLabel->text() : QString());
        // The wrong passphrase is selected: what is typed replaces it.
        QTest::keyClicks(ask->passphrase, "Green-Teapot-2026");
        QTest::keyClick(ask->passphrase, Qt::Key_Return);
        return ask->result();
    });
    userClick(dialog.importKey);
    QCOMPARE(inDialog.size(), 1);
    QVERIFY2(inDialog[0].startsWith("口令不对"), qPrintable(inDialog[0]));
    // One box: the key was imported.
    QCOMPARE(boxes.texts(), QStringList{"密钥已导入，网站密码现在可以打开了。"});
    Secrets::forgetKey();
    // Read fresh from the key file, the imported key opens the password.
    QCOMPARE(Accounts::find(m_db->dm(), "站一")->pass, QString("秘密"));

    // A damaged file is said before any passphrase is asked, and nothing changes.
    QFile file(keyPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // A newline 20 bytes after "sealed=" damages the file's content.
    text.insert(text.indexOf("sealed=") + 20, '\n');
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // The kept key file's bytes before the attempt, or empty if there is none.
    const QByteArray kept = [] {
        QFile f(Secrets::keyFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    boxes.seen.clear();
    // Any modal dialog shown now fails the test.
    ModalScript never([&](QDialog* d) {
        QTest::qFail(qPrintable("a passphrase was asked for a damaged file: " + d->objectName()), __FILE__, __LINE__);
        return int(QDialog::Rejected);
    });
    userClick(dialog.importKey);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen[0].text.startsWith("密钥文件已损坏"), qPrintable(boxes.seen[0].text));
    QFile after(Secrets::keyFilePath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    // The kept key file is unchanged.
    QCOMPARE(after.readAll(), kept);
    qunsetenv("XDG_CONFIG_HOME");
    Secrets::forgetKey();
}

void TestBackups::restore_ofAnotherMachinesCopy_offersTheKeyImport()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Secrets::forgetKey();
    // A copy made on another machine, with its key: another key check, a password sealed with it.
    const QByteArray theirs(32, '\x44');
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy copy = Backups::make(database(), folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    // The copy is made first, then changed to carry the other key's check and a password sealed
    // with it.
    rawExec(copy.path, {"DELETE FROM keycheck",
                        "INSERT INTO keycheck (value) VALUES ('" + Secrets::checkValue(theirs) + "')",
                        "INSERT INTO reginfo (webname, weburl, regname, pass, lb, dem) VALUES ('站一', "
                        "'http://a.test', 'user', '" + Secrets::seal("秘密", theirs) + "', '网赚', '')"});
    QTemporaryDir stick;
    const QString keyPath = stick.filePath("key.qkey");
    KeyFile::write(keyPath, theirs, "Green-Teapot-2026");
    // This machine has a key of its own, which does not fit.
    Accounts::add(m_db->dm(), {"站二", "http://b.test", "user", "mine", "网赚", ""});
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    MsgRecorder boxes;
    // Yes to the restore question, yes to the import offer, then OK to the import notice and to
    // the restore notice.
    boxes.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok};
    RestartRecorder restarts;
    ChooserAnswer chooser(keyPath);
    ModalScript modal([&](QDialog* d) {
        auto* ask = qobject_cast<PassphraseDialog*>(d);
        if (!ask)
            return int(QDialog::Rejected);
        QTest::keyClicks(ask->passphrase, "Green-Teapot-2026");
        QTest::mouseClick(ask->okButton, Qt::LeftButton);
        return ask->result();
    });
    BackupDialog dialog;
    for (int r = 0; r < dialog.copies->topLevelItemCount(); ++r)
        if (dialog.copies->topLevelItem(r)->data(0, Qt::UserRole).toString() == copy.path)
            dialog.copies->setCurrentItem(dialog.copies->topLevelItem(r));
    QTest::mouseClick(dialog.restoreChosen, Qt::LeftButton);
    const QStringList said = boxes.texts();
    // Four boxes in order: the question, the offer to import, the import, and the restore.
    QCOMPARE(said.size(), 4);
    QVERIFY2(said[1].contains("要现在导入"), qPrintable(said[1]));
    QVERIFY2(said[2].startsWith("密钥已导入"), qPrintable(said[2]));
    QVERIFY2(said[3].startsWith("已恢复"), qPrintable(said[3]));
    QCOMPARE(restarts.requested.size(), 1);
    Secrets::forgetKey();
    // With the memory cleared, the restored account opens with the imported key.
    QCOMPARE(Accounts::find(m_db->dm(), "站一")->pass, QString("秘密"));
    qunsetenv("XDG_CONFIG_HOME");
    Secrets::forgetKey();
}

// QTEST_MAIN makes the application object and runs every slot of TestBackups in order.
QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
