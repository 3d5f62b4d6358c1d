// Backups of the database: names, the daily rule and the thinning over a year, the copy's
// soundness, restore through the dialog, refusals, folders that cannot be written, and backups
// killed midway.
#include "core/store/Backups.h"
#include "core/store/Schema.h"
#include "core/store/StoreError.h"
#include "core/store/Upgrade.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "core/util/UserSettings.h"
#include "gui/shell/AutoBackup.h"
#include "gui/shell/dialogs/BackupDialog.h"
#include "support/Fixtures.h"
#include "support/Seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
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
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    QStringList sql{QStringLiteral("BEGIN")};
    for (int i = 0; i < incomes; ++i)
        sql << QStringLiteral("INSERT INTO mycount(fin, fm, fda, dem) VALUES ('来源%1', %2, '2026-12-%3', '备注')")
                   .arg(i % 7)
                   .arg(1000 * (i + 1))
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < accounts; ++i)
        sql << QStringLiteral("INSERT INTO reginfo(webname, weburl, regname, pass, lb, dem) VALUES "
                              "('网站%1', 'http://site%1.example', '小王', 'sealed', '网赚项目', '')")
                   .arg(i);
    sql << QStringLiteral("COMMIT");
    rawExec(database, sql);
}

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

private:
    FreshDatabase* m_db = nullptr;
    QString database() const { return Tdm::dbPath(); }
};

void TestBackups::init()
{
    m_db = new FreshDatabase;
    QFile::remove(UserSettings::path());
}

void TestBackups::cleanup()
{
    Clock::reset();
    QFile::remove(UserSettings::path());
    delete m_db;
}

void TestBackups::names_ofOursAndOthers()
{
    const QDateTime moment(QDate(2026, 12, 13), QTime(8, 15));
    QCOMPARE(Backups::nameFor(moment), QString("funlib-20261213-0815.mdb"));
    QCOMPARE(Backups::takenOf("funlib-20261213-0815.mdb"), moment);
    QCOMPARE(Backups::takenOf("funlib-20261213-081530.mdb"), moment.addSecs(30));
    QCOMPARE(Backups::takenOf("funlib-20261213-081530-2.mdb"), moment.addSecs(30));
    for (const char* other : {"funlib.mdb", "funlib-20261213-0815.mdb.bak", "funlib-20261313-0815.mdb",
                              "funlib-20261213-2515.mdb", "notes-20261213-0815.mdb", ".funlib-backup-abc123.tmp"})
        QVERIFY2(!Backups::takenOf(other).isValid(), other);
    QVERIFY(Backups::isTemporary(".funlib-backup-abc123.tmp"));
    QVERIFY(!Backups::isTemporary("funlib-20261213-0815.mdb"));
    // The default folder sits beside the database; a chosen one is kept in the user's settings.
    QCOMPARE(Backups::folder(database()), QFileInfo(database()).absolutePath() + "/backup/");
    Backups::setFolder("/media/同步盘/Quillet");
    QCOMPARE(Backups::folder(database()), QString("/media/同步盘/Quillet/"));
    Backups::setFolder(QString());
    QCOMPARE(Backups::folder(database()), Backups::defaultFolder(database()));
}

void TestBackups::aYearOfDays_oneBackupADay_thinnedTo7Daily4Weekly12Monthly()
{
    addRecords(database(), 3, 1);
    const QString folder = Backups::defaultFolder(database());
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
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // The program is started three times a day: only the first start of a day backs up.
        for (const QTime time : {QTime(8, 15), QTime(12, 40), QTime(21, 5)}) {
            const QDateTime now(day, time);
            if (Backups::due(Backups::list(folder), now)) {
                Backups::make(database(), folder, now);
                Backups::rotate(folder, now.date());
                ++made;
            }
        }
    }
    QCOMPARE(made, int(first.daysTo(last)) + 1);

    // What is kept, worked out from the calendar: one copy a day at 08:15; the first of a month is
    // a monthly copy, the first of a week (a Monday) that is not a monthly one a weekly copy, any
    // other day a daily copy. The newest of each kind are kept: 12, 4 and 7.
    QList<QDate> monthly, weekly, daily;
    for (QDate day = last; day >= first; day = day.addDays(-1)) {
        QList<QDate>& kind = day.day() == 1 ? monthly : (day.dayOfWeek() == 1 ? weekly : daily);
        kind << day;
    }
    QStringList expected;
    for (const QDate& day : monthly.mid(0, 12) + weekly.mid(0, 4) + daily.mid(0, 7))
        expected << Backups::nameFor(QDateTime(day, QTime(8, 15)));
    expected.sort();
    QCOMPARE(ourNames(folder), expected);
    QCOMPARE(expected.size(), 23);
    for (const QString& name : strangers)
        QVERIFY2(QFileInfo::exists(folder + name), qPrintable(name));

    // The rule on its own, for the cases a daily use does not meet.
    using C = Backups::Copy;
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
    QVERIFY(Backups::toRemove({at(2026, 3, 3)}, QDate(2099, 1, 1)).isEmpty());
    // Due: none of that day yet.
    QVERIFY(Backups::due({}, QDateTime(QDate(2026, 3, 3), QTime(0, 1))));
    QVERIFY(!Backups::due({at(2026, 3, 3, 23)}, QDateTime(QDate(2026, 3, 3), QTime(0, 1))));
    QVERIFY(Backups::due({at(2026, 3, 2, 23)}, QDateTime(QDate(2026, 3, 3), QTime(0, 1))));
}

void TestBackups::copy_wholeWithTheRecordsAndOnlyForTheUser()
{
    addRecords(database(), 250, 12);
    const QString folder = Backups::defaultFolder(database());
    // What a backup stopped midway left, and a file of the user's.
    QVERIFY(QDir().mkpath(folder));
    QFile leftover(folder + ".funlib-backup-Ab12Cd.tmp");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a copy");
    leftover.close();
    QFile mine(folder + "mine.mdb");
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.close();
    const QByteArray before = hashOf(database());

    const QDateTime now(QDate(2026, 12, 13), QTime(8, 15));
    const Backups::Copy made = Backups::make(database(), folder, now);
    QCOMPARE(made.path, folder + "funlib-20261213-0815.mdb");
    QCOMPARE(made.taken, now);
    QCOMPARE(made.size, QFileInfo(made.path).size());
    QCOMPARE(rawValue(made.path, "PRAGMA integrity_check"), QString("ok"));
    const Backups::Contents held = Backups::read(made.path);
    QCOMPARE(held.incomes, 250);
    QCOMPARE(held.accounts, 12);
    QCOMPARE(held.version, Schema::kVersion);
    QCOMPARE(rawValue(made.path, "SELECT group_concat(fm) FROM (SELECT fm FROM mycount ORDER BY id)"),
             rawValue(database(), "SELECT group_concat(fm) FROM (SELECT fm FROM mycount ORDER BY id)"));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(made.path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(hashOf(database()), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"funlib-20261213-0815.mdb", "mine.mdb"}));
    // A second one in the same minute takes a name of its own.
    const Backups::Copy again = Backups::make(database(), folder, now.addSecs(20));
    QCOMPARE(QFileInfo(again.path).fileName(), QString("funlib-20261213-081520.mdb"));
    QCOMPARE(Backups::list(folder).size(), 2);
    QCOMPARE(Backups::list(folder).first().path, again.path);
}

void TestBackups::restore_currentBackedUpFirst_chosenInPlace_restartRequested()
{
    addRecords(database(), 3, 1);
    const QString folder = Backups::defaultFolder(database());
    const QDateTime then(QDate(2026, 12, 10), QTime(8, 15));
    const Backups::Copy old = Backups::make(database(), folder, then);
    addRecords(database(), 2, 1);
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));

    MsgRecorder boxes;
    RestartRecorder restarts;
    BackupDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("备份与恢复"));
    QCOMPARE(dialog.copies->topLevelItemCount(), 1);
    QTreeWidgetItem* row = dialog.copies->topLevelItem(0);
    QCOMPARE(row->text(0), QString("2026-12-10 08:15"));
    QCOMPARE(row->text(2), QString("3"));
    QCOMPARE(row->text(3), QString("1"));
    QVERIFY(dialog.keyNote->text().contains("同一个密钥"));
    dialog.copies->setCurrentItem(row);
    dialog.restoreChosen->click();

    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(boxes.seen[0].text.contains("2026-12-10 08:15"));
    QVERIFY2(boxes.seen[1].text.contains("重新启动"), qPrintable(boxes.seen[1].text));
    QCOMPARE(restarts.requested, QStringList{QCoreApplication::applicationFilePath()});
    // The chosen copy is the database now; what was there is a backup of its own.
    QCOMPARE(rawValue(database(), "SELECT count(*) FROM mycount"), QString("3"));
    QCOMPARE(rawValue(database(), "PRAGMA integrity_check"), QString("ok"));
    const QList<Backups::Copy> copies = Backups::list(folder);
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.first().taken, QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    QCOMPARE(Backups::read(copies.first().path).incomes, 5);
    QCOMPARE(Backups::read(old.path).incomes, 3);
    QVERIFY(!QFileInfo::exists(database() + ".restore"));

    // Asked and answered no: nothing changes.
    boxes.seen.clear();
    boxes.answers << QMessageBox::No;
    BackupDialog second;
    second.copies->setCurrentItem(second.copies->topLevelItem(1));
    second.restoreChosen->click();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(restarts.requested.size(), 1);
    QCOMPARE(Backups::list(folder).size(), 2);
}

void TestBackups::restore_newerOrDamagedCopyRefused_databaseUntouched()
{
    addRecords(database(), 4, 0);
    const QString folder = Backups::defaultFolder(database());
    const Backups::Copy newer = Backups::make(database(), folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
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
    for (int row : {1, 0}) {
        boxes.seen.clear();
        dialog.copies->setCurrentItem(dialog.copies->topLevelItem(row));
        dialog.restoreChosen->click();
        QVERIFY2(boxes.seen.size() == 2, qPrintable(boxes.texts().join(" | "))); // the question, then why not
        QVERIFY2(boxes.seen[1].icon == QMessageBox::Warning, qPrintable(boxes.texts().join(" | ")));
        QVERIFY2(boxes.seen[1].text.startsWith("没有恢复"), qPrintable(boxes.seen[1].text));
        if (row == 1)
            QVERIFY(boxes.seen[1].text.contains(Upgrade::newerVersionMessage(newer.path, Schema::kVersion + 1)));
        else
            QVERIFY2(boxes.seen[1].text.contains("损坏") || boxes.seen[1].text.contains("不是"),
                     qPrintable(boxes.seen[1].text));
    }
    QVERIFY(restarts.requested.isEmpty());
    QCOMPARE(hashOf(database()), before);
    // Refused before anything was done: no backup of the current file either.
    QCOMPARE(Backups::list(folder).size(), 2);
}

void TestBackups::unwritableFolder_data()
{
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
    std::function<void()> undo = [] {};
    if (kind == "file") {
        QFile f(place.path() + "/backups");
        QVERIFY(f.open(QIODevice::WriteOnly));
        folder = Backups::defaultFolder(database());
        QFile g(QString(folder).chopped(1));
        QVERIFY(g.open(QIODevice::WriteOnly));
    } else if (kind == "missing") {
        // Not made: a missing chosen folder may be a sync disk not plugged in.
    } else if (kind == "readonly") {
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() == 0) {
            if (QProcess::execute("chattr", {"+i", folder}) != 0)
                QSKIP("root writes anywhere, and this file system cannot make a folder immutable");
            undo = [folder] { QProcess::execute("chattr", {"-i", folder}); };
        }
    } else if (kind == "full") {
        QVERIFY(QDir().mkpath(folder));
        if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0)
            QSKIP("a small file system of its own needs root and the right to mount");
        undo = [folder] { ::umount(QFile::encodeName(folder).constData()); };
    }
    auto cleanUp = qScopeGuard([&] { undo(); });
    const QByteArray before = hashOf(database());
    try {
        Backups::make(database(), folder, QDateTime(QDate(2026, 12, 13), QTime(8, 15)));
        QFAIL("a backup was reported made");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().startsWith("无法在备份文件夹"), qPrintable(e.message()));
        const QString said = e.message();
        QVERIFY2(said.contains(kind == "missing"
                                   ? "不存在"
                                   : (kind == "full" ? "磁盘空间已满" : (kind == "file" ? "文件" : "权限"))),
                 qPrintable(said));
    }
    QCOMPARE(hashOf(database()), before);
    if (QFileInfo(folder).isDir())
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    if (kind == "missing")
        QVERIFY(!QFileInfo::exists(folder));
}

void TestBackups::autoBackup_failureToldOnceAndTheProgramGoesOn()
{
    addRecords(database(), 5, 1);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MsgRecorder boxes;
    // A good day first: a backup, nothing said.
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(8, 15)));
    AutoBackup automatic(&window);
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
    Backups::setFolder(gone.path() + "/not-there");
    Clock::set(QDateTime(QDate(2026, 12, 14), QTime(8, 15)));
    QVERIFY(ended.wait(10000));
    QVERIFY(!ended.last().at(1).toString().isEmpty());
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
    QVERIFY2(boxes.seen[0].text.contains("自动备份没有完成"), qPrintable(boxes.seen[0].text));
    Clock::set(QDateTime(QDate(2026, 12, 15), QTime(8, 15)));
    QVERIFY(ended.wait(10000));
    QTest::qWait(1500);
    QCOMPARE(boxes.seen.size(), 1);
}

void TestBackups::dialog_backUpNowChangeAndOpenTheFolder()
{
    addRecords(database(), 7, 3);
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(10, 5)));
    MsgRecorder boxes;
    BackupDialog dialog;
    QCOMPARE(dialog.copies->topLevelItemCount(), 0);
    QVERIFY(!dialog.restoreChosen->isEnabled());
    dialog.backUpNow->click();
    QCOMPARE(dialog.copies->topLevelItemCount(), 1);
    QCOMPARE(dialog.copies->topLevelItem(0)->text(2), QString("7"));
    QVERIFY2(boxes.texts().last().startsWith("备份完成"), qPrintable(boxes.texts().last()));
    QVERIFY(dialog.restoreChosen->isEnabled());

    // Another folder, as a sync program's: kept in the user's settings, listed from then on.
    QTemporaryDir synced;
    {
        ChooserAnswer chooser(synced.path());
        dialog.changeFolder->click();
        QVERIFY(chooser.asked.first().folderOnly);
    }
    QCOMPARE(Backups::folder(database()), synced.path() + "/");
    QVERIFY(dialog.folderLabel->text().contains(synced.path()));
    QCOMPARE(dialog.copies->topLevelItemCount(), 0);
    QVERIFY(QSettings(UserSettings::path(), QSettings::IniFormat)
                .value("backup/folder")
                .toString()
                .startsWith(synced.path()));
    // A folder nothing can be written in is refused, and the choice stays.
    boxes.seen.clear();
    {
        ChooserAnswer chooser("/proc");
        dialog.changeFolder->click();
    }
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(boxes.seen[0].text.contains("无法在文件夹"));
    QCOMPARE(Backups::folder(database()), synced.path() + "/");
    // Opened on the desktop.
    UrlRecorder urls;
    dialog.openFolder->click();
    QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(synced.path() + "/")});
}

void TestBackups::killedMidway_noDamagedCopyEverCarriesAName()
{
    addRecords(database(), 20000, 50);
    const QString folder = Backups::defaultFolder(database());
    const QByteArray before = hashOf(database());
    QRandomGenerator random(20261213);
    int midway = 0;
    for (int trial = 0; trial < 24; ++trial) {
        QProcess child;
        child.start(QStringLiteral(BACKUPCHILD), {database(), folder});
        QVERIFY(child.waitForReadyRead(10000));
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

QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
