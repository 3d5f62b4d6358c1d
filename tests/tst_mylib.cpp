// Program folder routines.
#include "util/mylib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestMylib : public QObject
{
    Q_OBJECT
private slots:
    void getpath_endsInSlashAndFollowsOverride();
    void mycreate_data();
    void mycreate();
    void mycreate_missingParent_isSilent();
    void trim_onlyControlCharacters_data();
    void trim_onlyControlCharacters();
};

void TestMylib::getpath_endsInSlashAndFollowsOverride()
{
    QCOMPARE(Tmylib::getpath(), QCoreApplication::applicationDirPath() + "/");
    Tmylib::setProgramFolder("/tmp/quillet-folder");
    QCOMPARE(Tmylib::getpath(), QString("/tmp/quillet-folder/"));
    Tmylib::setProgramFolder("/tmp/quillet-folder/");
    QCOMPARE(Tmylib::getpath(), QString("/tmp/quillet-folder/"));
    Tmylib::setProgramFolder(QString());
    QCOMPARE(Tmylib::getpath(), QCoreApplication::applicationDirPath() + "/");
}

void TestMylib::mycreate_data()
{
    QTest::addColumn<QString>("existingDir");  // folder already in S, or empty
    QTest::addColumn<QString>("existingFile"); // file already in S, or empty
    QTest::addColumn<bool>("subIsFolder");     // afterwards
    QTest::addColumn<int>("entries");          // entries in S afterwards

    QTest::newRow("empty folder: created") << "" << "" << true << 1;
    QTest::newRow("already there: nothing happens") << "syslib" << "" << true << 1;
    QTest::newRow("other entries only: created") << "other" << "notes.txt" << true << 3;
    // Letter case counts: a folder named SYSLIB is no match, and Linux lets both exist.
    QTest::newRow("other letter case: created beside it") << "SYSLIB" << "" << true << 2;
    QTest::newRow("file in the way: silent") << "" << "syslib" << false << 1;
}

void TestMylib::mycreate()
{
    QFETCH(QString, existingDir);
    QFETCH(QString, existingFile);
    QFETCH(bool, subIsFolder);
    QFETCH(int, entries);

    QTemporaryDir dir;
    const QString S = dir.path() + "/";
    if (!existingDir.isEmpty())
        QVERIFY(QDir().mkdir(S + existingDir));
    if (!existingFile.isEmpty()) {
        QFile f(S + existingFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Tmylib::mycreate(S, "syslib");
    QCOMPARE(QFileInfo(S + "syslib").isDir(), subIsFolder);
    QCOMPARE(QDir(S).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), entries);
}

void TestMylib::mycreate_missingParent_isSilent()
{
    QTemporaryDir dir;
    const QString S = dir.path() + "/missing/";
    Tmylib::mycreate(S, "syslib");
    QVERIFY(!QFileInfo::exists(S));
}

void TestMylib::trim_onlyControlCharacters_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("blanks and line breaks") << " \t\r\n abc \r\n" << "abc";
    QTest::newRow("inside untouched") << "  a  b  " << "a  b";
    QTest::newRow("ideographic space kept") << QString::fromUtf8("\u3000中文\u3000") << QString::fromUtf8("\u3000中文\u3000");
    QTest::newRow("control characters") << QString("\x01\x1f" "x" "\x7f") << QString("x\x7f");
    QTest::newRow("all blank") << " \r\n " << "";
}

void TestMylib::trim_onlyControlCharacters()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Tmylib::trim(in), out);
}

QTEST_GUILESS_MAIN(TestMylib)
#include "tst_mylib.moc"
