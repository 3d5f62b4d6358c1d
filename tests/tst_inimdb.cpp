// The database set-up dialog, driven through its buttons on a real SQLite file.
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "gui/shell/dialogs/inimdb.h"
#include "support/Seams.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

// Each test builds the dialog anew and clicks its buttons as a user would, against a database file
// in a throwaway program folder.
class TestInimdb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsWithPromptStateAndHiddenCloseButton();
    void firstRun_logsEveryStepAndCloses();
    void failure_showsNoticeAndCloseButton_secondPressFinishes();
    void damagedFile_reachesErrorReportAndKeepsCloseButtonHidden();

private:
    // The three helpers are created before each test and deleted after it, so no file, store
    // connection or recorded message box carries over from one test to the next.
    TempProgramFolder* m_folder = nullptr;
    Tdm* m_dm = nullptr;
    MsgRecorder* m_boxes = nullptr;
};

void TestInimdb::init()
{
    m_folder = new TempProgramFolder;
    m_dm = new Tdm;
    m_boxes = new MsgRecorder;
}

void TestInimdb::cleanup()
{
    // Deleted in the reverse order of creation, so the folder outlives the store and the recorder.
    delete m_boxes;
    delete m_dm;
    delete m_folder;
}

void TestInimdb::startsWithPromptStateAndHiddenCloseButton()
{
    Tinimymb d;
    QCOMPARE(d.windowTitle(), QString("系统初始化"));
    QCOMPARE(d.size(), QSize(434, 250));
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(d.pb1->value(), 50);
    QCOMPARE(d.SpeedButton2->text(), QString("开始初始化"));
    QCOMPARE(d.sb2->text(), QString("关闭窗口"));
    // isVisibleTo tests the button against the dialog itself, so it holds even though the dialog
    // is never shown here.
    QVERIFY(!d.sb2->isVisibleTo(&d));
}

void TestInimdb::firstRun_logsEveryStepAndCloses()
{
    Tinimymb d;
    // The log starts with the first-run prompt; the comparison below shows the run replaces that
    // text rather than appending to it.
    d.Memo1->setPlainText(FirstRun::promptText());
    d.show();
    userClick(d.SpeedButton2);
    // One line for the new database, then one per table in creation order.
    QCOMPARE(d.Memo1->toPlainText().split('\n'),
             (QStringList{"数据库建立成功", "mylb Create ok", "mycount Create ok", "mymm Create ok",
                          "myoutdo Create ok", "meblb Create ok", "reginfo Create ok"}));
    QCOMPARE(d.pb1->value(), 100);
    QCOMPARE(d.pb1->minimum(), 1);
    QCOMPARE(m_boxes->texts(), QStringList{"初始化成功"});
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
    // The file holds nine tables afterwards, though only six were logged by name.
    QCOMPARE(m_dm->gettable(m_folder->dbPath()).size(), 9);
}

void TestInimdb::failure_showsNoticeAndCloseButton_secondPressFinishes()
{
    // Another object named myoutdo makes the store refuse that table.
    QDir().mkpath(m_folder->path() + "syslib");
    {
        // A separate connection named "raw" writes the file directly; it is closed and removed
        // before the dialog runs.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(m_folder->dbPath());
        QVERIFY(db.open());
        QSqlQuery(db).exec("CREATE TABLE other (a)");
        // SQLite keeps index and table names in one namespace, so creating a table named myoutdo
        // now fails.
        QSqlQuery(db).exec("CREATE INDEX myoutdo ON other(a)");
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");

    Tinimymb d;
    d.show();
    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen[0].caption, QString("提示"));
    QCOMPARE(m_boxes->seen[0].icon, QMessageBox::Information);
    QVERIFY(m_boxes->seen[0].text.startsWith("数据库创建失败,请联系作者QQ "));
    QVERIFY(d.sb2->isVisible());
    QVERIFY(d.isVisible());
    // The bar stops at 60 when the fourth table fails, short of the 100 a full run reaches.
    QCOMPARE(d.pb1->value(), 60);
    const QStringList log = d.Memo1->toPlainText().split('\n');
    // The file already exists, so no database line precedes the table lines.
    QCOMPARE(log.mid(0, 3), (QStringList{"mylb Create ok", "mycount Create ok", "mymm Create ok"}));
    // Under the notice, the store's reason.
    QCOMPARE(log.size(), 4);
    QVERIFY2(log[3].contains("myoutdo"), qPrintable(log[3]));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(m_folder->dbPath());
        QVERIFY(db.open());
        QSqlQuery(db).exec("DROP INDEX myoutdo");
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
    // The second press logs only the three tables still missing, replacing the earlier log.
    userClick(d.SpeedButton2);
    QCOMPARE(d.Memo1->toPlainText().split('\n'),
             (QStringList{"myoutdo Create ok", "meblb Create ok", "reginfo Create ok"}));
    QCOMPARE(m_boxes->texts().last(), QString("初始化成功"));
    QCOMPARE(d.result(), int(QDialog::Accepted));

    // The close button leaves the dialog.
    Tinimymb again;
    again.show();
    // A fresh dialog is needed because the first was accepted; its close button is shown by hand
    // since it stays hidden until a failure.
    again.sb2->show();
    userClick(again.sb2);
    QCOMPARE(again.result(), int(QDialog::Rejected));
}

void TestInimdb::damagedFile_reachesErrorReportAndKeepsCloseButtonHidden()
{
    QDir().mkpath(m_folder->path() + "syslib");
    QFile f(m_folder->dbPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("This is not a database file at all, just some text that happens to be here.");
    f.close();
    Tinimymb d;
    d.show();
    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->seen.size(), 1);
    // A file SQLite cannot open is reported as critical, with SQLite's own wording. This differs
    // from the informational notice for a refused table.
    QCOMPARE(m_boxes->seen[0].icon, QMessageBox::Critical);
    QVERIFY2(m_boxes->seen[0].text.contains("not a database"), qPrintable(m_boxes->seen[0].text));
    // This error leaves the close button hidden while the dialog stays open.
    QVERIFY(!d.sb2->isVisible());
    QVERIFY(d.isVisible());
}

QTEST_MAIN(TestInimdb)
#include "tst_inimdb.moc"
