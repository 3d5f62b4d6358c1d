// Program folder routines.
#include "ReferenceRoutines.h"
#include "core/util/Folders.h"
#include "core/util/SystemError.h"
#include "core/util/TextPool.h"
#include "core/util/mylib.h"

#include <QRandomGenerator>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstring>

// A Qt Test class: each private slot is run as one test by the main at the bottom, and a slot
// ending in _data supplies the rows for the slot of the same name without that suffix.
class TestMylib : public QObject
{
    Q_OBJECT
private slots:
    // Checks each marker routine against its step-by-step counterpart in Reference on thousands of
    // random inputs, rather than on hand-picked rows.
    void routines_agreeWithTheirStepByStepForm();
    void getpath_endsInSlashAndFollowsOverride();
    void getdatapath_aFolderThePackagesInstalledIsNeverWrittenEvenByRoot();
    void mycreate_data();
    void mycreate();
    void mycreate_missingParent_isSilent();
    void systemError_chineseThenTheSystemsWords();
    void textPool_givesBackEachTextWithItsLength();
    void trim_onlyControlCharacters_data();
    void trim_onlyControlCharacters();

    // collecting and removing share one body and one column set, so every row names the routine it
    // exercises.
    void collecting_data();
    void collecting();
    void copyalltotd_appendsEachStretch();
    void removing_data();
    void removing();
    void longTexts_beyond16BitPositions();
    void gettbid_data();
    void gettbid();
    void gettdvalue_firstEntryOfThatName();
    void IsDigit_data();
    void IsDigit();
    void UpperCaseMoney_data();
    void UpperCaseMoney();
    void UpperCaseMoney_negativeRaises();
    void Delay_zeroProcessesOnce();
    void Delay_countsFromTheCall();
    void Delay_neverEndsBeforeItsTime();
};

namespace {
// Joins stretches in the results of copyallnos1s2, copyalls1tos2 and copyalltotd, e.g.
// "x<i>1</i>y<i>2</i>" gives "<i>1</i>" CRLF "<i>2</i>".
const QString CRLF = "\r\n";
// Joins stretches in the results of copyab and copyabnoab, so "(1) (2)" gives "(1)", an empty
// line, then "(2)".
const QString BLANK = "\r\n\r\n";
using Routine3 = QString (*)(const QString&, const QString&, const QString&);
// copyalltotd takes an extra list, so this wrapper gives it the Routine3 shape needed to sit in
// the table; the list is discarded and only the returned text is compared.
QString totd(const QString& a, const QString& b, const QString& c)
{
    QStringList td;
    return Tmylib::copyalltotd(td, a, b, c);
}
// Maps the names in each row's "routine" column to the function to call, so the keys must match
// those strings exactly; the function-local static is built once, on the first call.
const QMap<QString, Routine3>& routines()
{
    static const QMap<QString, Routine3> all = {
        {"copyab", &Tmylib::copyab},
        {"copyabnoab", &Tmylib::copyabnoab},
        {"copyabnoab2", &Tmylib::copyabnoab2},
        {"copyallnos1s2", &Tmylib::copyallnos1s2},
        {"copyalls1tos2", &Tmylib::copyalls1tos2},
        {"copyalltotd", &totd},
        {"copyonenos1s2", &Tmylib::copyonenos1s2},
        {"dels1tos2", &Tmylib::dels1tos2},
        {"mydels1tos2", &Tmylib::mydels1tos2},
        {"delab", &Tmylib::delab},
        {"mydelab", &Tmylib::mydelab},
        {"delabnospace", &Tmylib::delabnospace},
    };
    return all;
}
} // namespace

// Points the user data folder and the package file list at temporary places, then checks that
// Folders::data() answers the program folder until the list names that folder, after which it
// answers a subfolder of the user data folder.
void TestMylib::getdatapath_aFolderThePackagesInstalledIsNeverWrittenEvenByRoot()
{
    // A program folder this user (root too) can write, and the package manager's list of files.
    QTemporaryDir program, data, lists;
    // The list lives in a temporary folder, so the package manager's real list is never read or
    // changed.
    const QString list = lists.path() + "/quillet.list";
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The expected data folder at the end is built from this variable, so it must be set before
    // Folders::data() is called.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // packageList() hands back something assignable, as the next line shows; the old value is kept
    // so the guard can put it back.
    const QString oldList = Folders::packageList();
    Folders::packageList() = list;
    // The guard also runs when a failed QCOMPARE or QVERIFY returns early, so later tests see the
    // original environment, package list and program folder.
    auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", oldData);
        Folders::packageList() = oldList;
        // An empty folder drops the override; getpath_endsInSlashAndFollowsOverride shows
        // getpath() then falls back to the application folder.
        Tmylib::setProgramFolder(QString());
    });
    // Must come before the first Folders::data() call, which reads the program folder set here.
    Tmylib::setProgramFolder(program.path());
    // No list, or a list of other folders: the program folder is the user's.
    QCOMPARE(Folders::data(), program.path() + "/");
    QFile names(list);
    QVERIFY(names.open(QIODevice::WriteOnly));
    // "/." names the root, a parent of every folder, yet data() still answers the program folder:
    // listing a parent is not enough to make the folder count as installed.
    names.write("/.\n/usr\n/usr/lib/quillet\n");
    names.close();
    QCOMPARE(Folders::data(), program.path() + "/");
    // The list names it: what the program writes goes to the user's data folder.
    QVERIFY(names.open(QIODevice::Append));
    // cleanPath gives the folder without a trailing slash or doubled separators, the same form as
    // the entries above; the newline ends the entry.
    names.write(QDir::cleanPath(program.path()).toUtf8() + "\n");
    names.close();
    // Once listed, data() answers the user data folder plus a subfolder, with a trailing slash.
    QCOMPARE(Folders::data(), data.path() + "/Quillet/");
    // data() creates the subfolder it answers.
    QVERIFY(QFileInfo(data.path() + "/Quillet").isDir());
    // systemOwned accepts the folder with its trailing slash and still reports it as listed.
    QVERIFY(Folders::systemOwned(program.path() + "/"));
    // Nothing was written into the program folder, even though this user may write there.
    QVERIFY(QDir(program.path()).isEmpty());
}

// The program folder override is process-wide state, so the test ends by clearing it; a trailing
// slash is added only when it is missing, and never doubled.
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

// Each row prepares S with at most one folder and one file, then states what mycreate(S, "syslib")
// leaves behind.
void TestMylib::mycreate_data()
{
    QTest::addColumn<QString>("existingDir");  // folder already in S, or empty
    QTest::addColumn<QString>("existingFile"); // file already in S, or empty
    QTest::addColumn<bool>("subIsFolder");     // afterwards
    QTest::addColumn<int>("entries");          // entries in S afterwards

    QTest::newRow("empty folder: created") << ""
                                           << "" << true << 1;
    QTest::newRow("already there: nothing happens") << "syslib"
                                                    << "" << true << 1;
    // "other", "notes.txt" and the new "syslib" make 3 entries.
    QTest::newRow("other entries only: created") << "other"
                                                 << "notes.txt" << true << 3;
    // Letter case counts: a folder named SYSLIB is no match, and Linux lets both exist.
    QTest::newRow("other letter case: created beside it") << "SYSLIB"
                                                          << "" << true << 2;
    // A plain file named syslib blocks the folder; mycreate reports nothing, and the count stays
    // at 1 because nothing else was made.
    QTest::newRow("file in the way: silent") << ""
                                             << "syslib" << false << 1;
}

void TestMylib::mycreate()
{
    QFETCH(QString, existingDir);
    QFETCH(QString, existingFile);
    QFETCH(bool, subIsFolder);
    QFETCH(int, entries);

    QTemporaryDir dir;
    // S ends in a slash because mycreate is given a folder with its trailing slash, as the other
    // callers in this file do.
    const QString S = dir.path() + "/";
    if (!existingDir.isEmpty())
        QVERIFY(QDir().mkdir(S + existingDir));
    if (!existingFile.isEmpty()) {
        // An empty file is created by opening it; f closes when the block ends, before mycreate
        // runs.
        QFile f(S + existingFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Tmylib::mycreate(S, "syslib");
    QCOMPARE(QFileInfo(S + "syslib").isDir(), subIsFolder);
    // Hidden entries are counted too, so any stray entry mycreate left, even a dot file, would
    // change the count; NoDotAndDotDot keeps "." and ".." out.
    QCOMPARE(QDir(S).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), entries);
}

// mycreate makes only the last folder: with the parent missing, it neither creates the parent nor
// fails loudly.
void TestMylib::mycreate_missingParent_isSilent()
{
    QTemporaryDir dir;
    const QString S = dir.path() + "/missing/";
    Tmylib::mycreate(S, "syslib");
    QVERIFY(!QFileInfo::exists(S));
}

// The rows show that only the ends are trimmed, that tab, CR, LF, space, 0x01 and 0x1F are
// removed, and that 0x7F and the ideographic space U+3000 stay; QString::trimmed would remove
// U+3000 too.
void TestMylib::trim_onlyControlCharacters_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("blanks and line breaks") << " \t\r\n abc \r\n"
                                            << "abc";
    QTest::newRow("inside untouched") << "  a  b  "
                                      << "a  b";
    QTest::newRow("ideographic space kept")
        << QString::fromUtf8("\u3000中文\u3000") << QString::fromUtf8("\u3000中文\u3000");
    QTest::newRow("control characters") << QString("\x01\x1f"
                                                   "x"
                                                   "\x7f")
                                        << QString("x\x7f");
    QTest::newRow("all blank") << " \r\n "
                               << "";
}

void TestMylib::trim_onlyControlCharacters()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Tmylib::trim(in), out);
}

// Shared by collecting_data and removing_data so that both feed the same collecting() body; the
// routine column is the key into routines().
void addRoutineColumns()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
}

void TestMylib::collecting_data()
{
    addRoutineColumns();
    // The page has exactly one <body> stretch; copyab keeps the markers and the CR LF inside.
    const QString page = "<html><head><title>ip</title></head>\r\n<body>\r\n 203.0.113.7 \r\n</body></html>";
    QTest::newRow("copyab: body of a page") << "copyab" << page << "<body>"
                                            << "</body>"
                                            << "<body>\r\n 203.0.113.7 \r\n</body>";
    QTest::newRow("copyab: two stretches") << "copyab"
                                           << "(1) (2)"
                                           << "("
                                           << ")"
                                           << "(1)" + BLANK + "(2)";
    // A closer met before any opener is passed over, so only "(c)" is collected.
    QTest::newRow("copyab: stray closer skipped") << "copyab"
                                                  << "a)b(c)"
                                                  << "("
                                                  << ")"
                                                  << "(c)";
    // After "(1)" there is a closer but no further opener, so collecting stops with one stretch.
    QTest::newRow("copyab: closer without opener in rest") << "copyab"
                                                           << "(1) x) y"
                                                           << "("
                                                           << ")"
                                                           << "(1)";
    // An opener with no closer after it yields nothing, not the rest of the text.
    QTest::newRow("copyab: no closer at all") << "copyab"
                                              << "abc(def"
                                              << "("
                                              << ")"
                                              << "";
    QTest::newRow("copyab: empty markers") << "copyab"
                                           << "abc"
                                           << ""
                                           << ""
                                           << "";
    // An empty stretch "()" still counts and is joined like any other.
    QTest::newRow("copyab: empty inside kept") << "copyab"
                                               << "() (x)"
                                               << "("
                                               << ")"
                                               << "()" + BLANK + "(x)";
    QTest::newRow("copyab: CJK") << "copyab"
                                 << "前【甲】中【乙】后"
                                 << "【"
                                 << "】"
                                 << "【甲】" + BLANK + "【乙】";
    // copyabnoab drops the markers and trims each inside, so "[ a ]" gives "a".
    QTest::newRow("copyabnoab: insides") << "copyabnoab"
                                         << "[ a ] x [b]"
                                         << "["
                                         << "]"
                                         << "a" + BLANK + "b";
    QTest::newRow("copyabnoab: no closer") << "copyabnoab"
                                           << "[a"
                                           << "["
                                           << "]"
                                           << "";
    QTest::newRow("copyabnoab: closer without opener") << "copyabnoab"
                                                       << "[a] b]"
                                                       << "["
                                                       << "]"
                                                       << "a";
    // Unlike copyab, an empty inside adds neither text nor an empty line.
    QTest::newRow("copyabnoab: empty inside leaves no trace") << "copyabnoab"
                                                              << "[][b]"
                                                              << "["
                                                              << "]"
                                                              << "b";
    // copyabnoab2 takes only the first stretch, trimmed like copyabnoab.
    QTest::newRow("copyabnoab2: first only") << "copyabnoab2"
                                             << "x[ a ][b]"
                                             << "["
                                             << "]"
                                             << "a";
    QTest::newRow("copyabnoab2: no opener") << "copyabnoab2"
                                            << "x a]"
                                            << "["
                                            << "]"
                                            << "";
    QTest::newRow("copyonenos1s2: first only") << "copyonenos1s2"
                                               << "<b>bold</b><b>x</b>"
                                               << "<b>"
                                               << "</b>"
                                               << "bold";
    QTest::newRow("copyonenos1s2: no closer") << "copyonenos1s2"
                                              << "<b>bold"
                                              << "<b>"
                                              << "</b>"
                                              << "";
    // Insides are joined by a single CR LF, so an empty one in the middle shows as an empty line.
    QTest::newRow("copyallnos1s2: empty line inside") << "copyallnos1s2"
                                                      << "[a][][b]"
                                                      << "["
                                                      << "]"
                                                      << "a" + CRLF + CRLF + "b";
    // Empty insides at the start and end leave no line breaks around "a".
    QTest::newRow("copyallnos1s2: empty ends vanish") << "copyallnos1s2"
                                                      << "[][a][]"
                                                      << "["
                                                      << "]"
                                                      << "a";
    // The unclosed "[b" is dropped; the closed "[a]" stays.
    QTest::newRow("copyallnos1s2: unclosed last") << "copyallnos1s2"
                                                  << "[a][b"
                                                  << "["
                                                  << "]"
                                                  << "a";
    QTest::newRow("copyalls1tos2: with markers") << "copyalls1tos2"
                                                 << "x<i>1</i>y<i>2</i>"
                                                 << "<i>"
                                                 << "</i>"
                                                 << "<i>1</i>" + CRLF + "<i>2</i>";
    // The next search starts at the closing marker just found, so a closer can open the next stretch.
    QTest::newRow("copyalls1tos2: closer reopens") << "copyalls1tos2"
                                                   << "|a|b|"
                                                   << "|"
                                                   << "|"
                                                   << "|a|" + CRLF + "|b|";
    // The opener "<" at 0 is closed by "</" at 3, giving "<a></"; the next search starts at 3,
    // where "<" opens again but no "</" follows it, so nothing more is added.
    QTest::newRow("copyalls1tos2: closer begins with opener") << "copyalls1tos2"
                                                              << "<a></a>"
                                                              << "<"
                                                              << "</"
                                                              << "<a></";
    // The closer "<" is not found inside the opener "<b" itself: the first "<" after the opener is
    // at 4, giving "<b>x<".
    QTest::newRow("copyalls1tos2: opener begins with closer") << "copyalls1tos2"
                                                              << "<b>x<y"
                                                              << "<b"
                                                              << "<"
                                                              << "<b>x<";
    QTest::newRow("copyalltotd: equal markers") << "copyalltotd"
                                                << "a,b,c"
                                                << ","
                                                << " , "
                                                << "";
    // A source with only blanks and line breaks gives an empty result.
    QTest::newRow("copyalltotd: blank source") << "copyalltotd"
                                               << "   \r\n "
                                               << "<"
                                               << ">"
                                               << "";
    // Same markers and text as the copyalls1tos2 row above, with the same result.
    QTest::newRow("copyalltotd: closer begins with opener") << "copyalltotd"
                                                            << "<a></a>"
                                                            << "<"
                                                            << "</"
                                                            << "<a></";
}

// Looks up the function named by the row and compares its result; removing() runs this same body
// on removing_data's rows.
void TestMylib::collecting()
{
    QFETCH(QString, routine);
    QFETCH(QString, src);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    QCOMPARE(routines().value(routine)(src, before, after), expected);
}

// copyalltotd appends each stretch, markers included, to the list it is given and keeps what was
// there; its return value joins the same stretches with CRLF.
void TestMylib::copyalltotd_appendsEachStretch()
{
    QStringList td{"kept"};
    // "a(1) b( 2 )c" holds two stretches, so td grows from one entry to three.
    QCOMPARE(Tmylib::copyalltotd(td, "a(1) b( 2 )c", "(", ")"), "(1)" + CRLF + "( 2 )");
    QCOMPARE(td, (QStringList{"kept", "(1)", "( 2 )"}));
    // With the opener equal to the closer nothing is collected, unlike copyalls1tos2, where
    // "|a|b|" gave two stretches; an empty result leaves td as it was.
    QCOMPARE(Tmylib::copyalltotd(td, "a,b", ",", ","), QString());
    QCOMPARE(Tmylib::copyalltotd(td, "  ", "(", ")"), QString());
    QCOMPARE(td.size(), 3);
}

void TestMylib::removing_data()
{
    addRoutineColumns();
    const QString address = "<body>\r\n 203.0.113.7 \r\n</body>";
    // dels1tos2 and mydels1tos2 get identical rows; addRow puts the routine's name into each row
    // name so the names stay unique.
    for (const char* r : {"dels1tos2", "mydels1tos2"}) {
        const QString name(r);
        // The two markup stretches each become one space and the result is trimmed, leaving only
        // the address.
        QTest::addRow("%s: markup around an address", r) << name << address << "<"
                                                         << ">"
                                                         << "203.0.113.7";
        // Each stretch becomes one space: "a " + " " + "x" + " " + " c" gives "a  x  c".
        QTest::addRow("%s: one space per stretch", r) << name << "a [b]x[/b] c"
                                                      << "["
                                                      << "]"
                                                      << "a  x  c";
        QTest::addRow("%s: no opener", r) << name << "  plain text \r\n"
                                          << "["
                                          << "]"
                                          << "plain text";
        // "[b]" becomes one space and the unclosed "[d" is left alone; trimming then removes the
        // blanks at both ends.
        QTest::addRow("%s: unclosed keeps the text so far", r) << name << " a[b] c [d "
                                                               << "["
                                                               << "]"
                                                               << "a  c [d";
        // With an empty marker nothing is removed, but the text is still trimmed.
        QTest::addRow("%s: empty opener", r) << name << " a[b] "
                                             << ""
                                             << "]"
                                             << "a[b]";
        QTest::addRow("%s: empty closer", r) << name << " a[b] "
                                             << "["
                                             << ""
                                             << "a[b]";
        // The blank and line break inside the stretch go with it, leaving one space.
        QTest::addRow("%s: closer behind blanks", r) << name << "x[ \r\n]y"
                                                     << "["
                                                     << "]"
                                                     << "x y";
        // The tail is trimmed before the closer is looked for: a closer that starts with a blank
        // is not found right after the opener.
        QTest::addRow("%s: closer starting with a blank", r) << name << "a[ x"
                                                             << "["
                                                             << " x"
                                                             << "a[ x";
        // "< " at 1 and ">" at 3 become one space, giving "< x>"; that space now forms a new "< "
        // at 0, closed at 3, so the whole text becomes one space and trims to "".
        QTest::addRow("%s: opener across the inserted space", r) << name << "<< >x>"
                                                                 << "< "
                                                                 << ">"
                                                                 << "";
        // The first opener pairs with the first closer, not the matching one: "<2<3>" becomes one
        // space, leaving "1 4>5".
        QTest::addRow("%s: nested", r) << name << "1<2<3>4>5"
                                       << "<"
                                       << ">"
                                       << "1 4>5";
        // " <x> y <z>" becomes "   y  " before trimming.
        QTest::addRow("%s: blank head", r) << name << " <x> y <z>"
                                           << "<"
                                           << ">"
                                           << "y";
    }
    // delab keeps the markers, replaces each inside with one space and trims the ends.
    QTest::newRow("delab: inside emptied") << "delab"
                                           << " a[bc]d[e] "
                                           << "["
                                           << "]"
                                           << "a[ ]d[ ]";
    // With no opener, the text comes back as is, untrimmed.
    QTest::newRow("delab: no opener returns as is") << "delab"
                                                    << " a b "
                                                    << "["
                                                    << "]"
                                                    << " a b ";
    // The unclosed "[d" is left as it was.
    QTest::newRow("delab: unclosed stays") << "delab"
                                           << "a[b]c[d"
                                           << "["
                                           << "]"
                                           << "a[ ]c[d";
    // An empty closer marks nothing, so the text is unchanged.
    QTest::newRow("delab: empty closer marks nothing") << "delab"
                                                       << "a[b"
                                                       << "["
                                                       << ""
                                                       << "a[b";
    QTest::newRow("mydelab: no closer anywhere") << "mydelab"
                                                 << " a[b "
                                                 << "["
                                                 << "]"
                                                 << " a[b ";
    // Unlike delab, the unclosed last stretch gets a space after its opener: "c[d" becomes "c[ d".
    QTest::newRow("mydelab: unclosed keeps rest") << "mydelab"
                                                  << "a[b]c[d"
                                                  << "["
                                                  << "]"
                                                  << "a[ ]c[ d";
    QTest::newRow("mydelab: inside emptied") << "mydelab"
                                             << "<p>x</p>"
                                             << "<p>"
                                             << "</p>"
                                             << "<p> </p>";
    // Insides go entirely and no space takes their place.
    QTest::newRow("delabnospace: inside removed") << "delabnospace"
                                                  << "a[bc]d[e]"
                                                  << "["
                                                  << "]"
                                                  << "a[]d[]";
    QTest::newRow("delabnospace: unclosed stays") << "delabnospace"
                                                  << "a[b]c[d"
                                                  << "["
                                                  << "]"
                                                  << "a[]c[d";
    QTest::newRow("delabnospace: CJK") << "delabnospace"
                                       << "甲「乙」丙"
                                       << "「"
                                       << "」"
                                       << "甲「」丙";
}

// removing_data has the same columns as collecting_data, so the QFETCH calls in collecting() read
// the current removing row.
void TestMylib::removing()
{
    collecting();
}

void TestMylib::longTexts_beyond16BitPositions()
{
    // 70000 is more than 65535, so the markers sit at positions that a 16-bit position could not
    // hold; "<b>" starts at 70000.
    const QString filler(70000, 'x');
    const QString src = filler + "<b>" + filler + "</b>tail";
    QCOMPARE(Tmylib::copyab(src, "<b>", "</b>"), "<b>" + filler + "</b>");
    QCOMPARE(Tmylib::copyabnoab(src, "<b>", "</b>"), filler);
    // The stretch becomes one space before "tail"; the filler in front is untouched.
    QCOMPARE(Tmylib::dels1tos2(src, "<b>", "</b>"), filler + " tail");
    QCOMPARE(Tmylib::mydels1tos2(src, "<b>", "</b>"), filler + " tail");
    QCOMPARE(Tmylib::delabnospace(src, "<b>", "</b>"), filler + "<b></b>tail");
    // Doubling the text gives two stretches, and only their insides are joined by CRLF; the text
    // between them is not collected.
    QCOMPARE(Tmylib::copyallnos1s2(src + src, "<b>", "</b>"), filler + CRLF + filler);
}

void TestMylib::gettbid_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("address") << "http://example.test/show.asp?id=35812&x=1"
                             << "35812";
    // The first "id=" found sits inside "tbid=", so its digits win over the later "id=34".
    QTest::newRow("first id= inside tbid=") << "tbid=12&id=34"
                                            << "12";
    QTest::newRow("no digits") << "id=abc"
                               << "";
    // Blanks after "id=" are skipped, and the digits end at the first non-digit.
    QTest::newRow("blanks after id=") << "  id= \t 7x "
                                      << "7";
    QTest::newRow("no key") << "x=5"
                            << "";
    // The key is matched with its letter case, so "ID=" is not found.
    QTest::newRow("letter case counts") << "ID=5"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMylib::gettbid()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Tmylib::gettbid(in), out);
}

void TestMylib::gettdvalue_firstEntryOfThatName()
{
    // Each entry is a name and a value split at its first "=", as "c=x=y" giving "x=y" shows.
    const QStringList ts = {"noseparator", "a=1", " b=2", "b=3", "b=4", "c=x=y", "=empty"};
    QCOMPARE(Tmylib::gettdvalue(ts, "a"), QString("1"));
    // The name looked up is trimmed but entry names are not, so " b=2" never matches and the first
    // "b=3" wins over "b=4".
    QCOMPARE(Tmylib::gettdvalue(ts, "  b \t"), QString("3")); // name trimmed, entry names not
    QCOMPARE(Tmylib::gettdvalue(ts, "c"), QString("x=y"));
    QCOMPARE(Tmylib::gettdvalue(ts, "A"), QString());
    QCOMPARE(Tmylib::gettdvalue(ts, "noseparator"), QString());
    // A blank name trims to empty and matches the entry with an empty name.
    QCOMPARE(Tmylib::gettdvalue(ts, " "), QString("empty"));
    QCOMPARE(Tmylib::gettdvalue({}, "a"), QString());
}

void TestMylib::IsDigit_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<bool>("out");
    // The rows show that "100" and "10.5" pass while "100.5" fails, and that a dot needs a digit
    // on each side.
    QTest::newRow("12.5") << "12.5" << true;
    QTest::newRow(".5") << ".5" << false;
    QTest::newRow("5.") << "5." << false;
    QTest::newRow("1.2.3") << "1.2.3" << false;
    QTest::newRow("100") << "100" << true;
    QTest::newRow("100.5") << "100.5" << false;
    QTest::newRow("0.5") << "0.5" << true;
    QTest::newRow("10.5") << "10.5" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("all space") << "   " << false;
    QTest::newRow("12a") << "12a" << false;
    QTest::newRow("surrounding space") << " 12" << false;
    QTest::newRow("minus") << "-1" << false;
    // A full-width digit is not accepted.
    QTest::newRow("full-width digit") << QString::fromUtf8("１") << false;
}

void TestMylib::IsDigit()
{
    QFETCH(QString, in);
    QFETCH(bool, out);
    QCOMPARE(Tmylib::IsDigit(in), out);
}

void TestMylib::UpperCaseMoney_data()
{
    QTest::addColumn<double>("money");
    QTest::addColumn<QString>("text");
    // Zero gives an empty text, as does 0.004, which rounds to zero cents.
    QTest::newRow("0") << 0.0 << "";
    QTest::newRow("0.05") << 0.05 << "伍分";
    QTest::newRow("0.5") << 0.5 << "伍角";
    QTest::newRow("1") << 1.0 << "壹元";
    QTest::newRow("1.05") << 1.05 << "壹元伍分";
    QTest::newRow("10") << 10.0 << "壹拾元";
    QTest::newRow("10.5") << 10.5 << "壹拾元零伍角";
    QTest::newRow("10.05") << 10.05 << "壹拾元零伍分";
    QTest::newRow("101") << 101.0 << "壹佰零壹元";
    QTest::newRow("1010") << 1010.0 << "壹仟零壹拾元";
    QTest::newRow("10000") << 10000.0 << "壹万元";
    QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万元";
    QTest::newRow("100000000") << 100000000.0 << "壹亿元";
    QTest::newRow("123456789.12") << 123456789.12 << "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分";
    QTest::newRow("1000000000000") << 1000000000000.0 << "壹万亿元";
    // 0.125 rounds to 0.13; 0.999 rounds to 1.00 and so reads as whole yuan.
    QTest::newRow("rounds half away from zero") << 0.125 << "壹角叁分";
    QTest::newRow("rounds up into the yuan") << 0.999 << "壹元";
    QTest::newRow("below a cent") << 0.004 << "";
}

void TestMylib::UpperCaseMoney()
{
    QFETCH(double, money);
    QFETCH(QString, text);
    QCOMPARE(Tmylib::UpperCaseMoney(money), text);
}

void TestMylib::UpperCaseMoney_negativeRaises()
{
    // Negative amounts and NaN throw std::invalid_argument instead of returning a text.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Tmylib::UpperCaseMoney(-0.01));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Tmylib::UpperCaseMoney(-1000));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Tmylib::UpperCaseMoney(std::nan("")));
}

void TestMylib::Delay_zeroProcessesOnce()
{
    // Zero and negative waits both let the queued zero-time timer run once and return well within
    // a second.
    for (int ms : {0, -5}) {
        bool ran = false;
        // The timer has no context object, so it runs on this thread and only fires if Delay
        // processes events.
        QTimer::singleShot(0, [&] { ran = true; });
        QElapsedTimer t;
        t.start();
        Tmylib::Delay(ms);
        QVERIFY(ran);
        QVERIFY(t.elapsed() < 1000);
    }
}

void TestMylib::Delay_countsFromTheCall()
{
    // Work already waiting when the delay begins (the main window's own queued start) runs inside
    // the wait: the splash stays its time after the windows are made, not that time plus the work.
    QTimer::singleShot(0, [] { QThread::msleep(600); });
    QElapsedTimer t;
    t.start();
    Tmylib::Delay(600);
    QVERIFY2(t.elapsed() >= 600, qPrintable(QString::number(t.elapsed())));
    QVERIFY2(t.elapsed() < 1100, qPrintable(QString::number(t.elapsed())));
}

void TestMylib::Delay_neverEndsBeforeItsTime()
{
    // A long wait is taken in steps that end early on purpose; only the last may end the wait.
    // Short and long waits, with a window-thread timer firing all through them.
    QTimer busy;
    // The 3 ms timer keeps events arriving throughout every wait, so any step that returned early
    // on an event would be seen.
    busy.start(3);
    for (const int ms : {1, 7, 20, 21, 64, 300, 777}) {
        QElapsedTimer t;
        t.start();
        Tmylib::Delay(ms);
        const qint64 waited = t.nsecsElapsed();
        // Nanoseconds are compared, so even a wait that falls short by less than a millisecond
        // fails.
        QVERIFY2(waited >= qint64(ms) * 1000000, qPrintable(QStringLiteral("%1 ms: %2 ns").arg(ms).arg(waited)));
    }
}

void TestMylib::routines_agreeWithTheirStepByStepForm()
{
    // Random texts over a small alphabet, so that markers meet the text and each other often:
    // blanks for the trimming, markup characters, one marker the prefix of the other.
    const QString alphabet = QStringLiteral("<> ab\r\n[]=id0.中");
    // A fixed seed makes every round the same on each run, so a failing case can be reproduced.
    QRandomGenerator random(20261213);
    // Gives a text of 0 to longest characters drawn from the first letters characters of the
    // alphabet; bounded() excludes its upper limit.
    auto text = [&](int longest, int letters) {
        QString t;
        const int n = int(random.bounded(longest + 1));
        for (int i = 0; i < n; ++i)
            t += alphabet.at(int(random.bounded(letters)));
        return t;
    };
    using Routine = QString (*)(const QString&, const QString&, const QString&);
    const QList<QPair<const char*, QPair<Routine, Routine>>> pairs = {
        {"copyab", {&Tmylib::copyab, &Reference::copyab}},
        {"copyabnoab", {&Tmylib::copyabnoab, &Reference::copyabnoab}},
        {"copyabnoab2", {&Tmylib::copyabnoab2, &Reference::copyabnoab2}},
        {"copyallnos1s2", {&Tmylib::copyallnos1s2, &Reference::copyallnos1s2}},
        {"copyalls1tos2", {&Tmylib::copyalls1tos2, &Reference::copyalls1tos2}},
        {"copyonenos1s2", {&Tmylib::copyonenos1s2, &Reference::copyonenos1s2}},
        {"dels1tos2", {&Tmylib::dels1tos2, &Reference::dels1tos2}},
        {"mydels1tos2", {&Tmylib::mydels1tos2, &Reference::dels1tos2}},
        {"delab", {&Tmylib::delab, &Reference::delab}},
        {"mydelab", {&Tmylib::mydelab, &Reference::mydelab}},
        {"delabnospace", {&Tmylib::delabnospace, &Reference::delabnospace}},
    };
    for (int round = 0; round < 20000; ++round) {
        // Markers from the first few letters only, so that they occur in the text.
        const QString src = text(40, int(alphabet.size()));
        // Markers are 0 to 3 characters from "<", ">", a blank and "a", so empty markers and
        // markers that are prefixes of each other come up often.
        const QString before = text(3, 4);
        const QString after = text(3, 4);
        for (const auto& [name, routines] : pairs) {
            const QString got = routines.first(src, before, after);
            const QString want = routines.second(src, before, after);
            // The message carries all three inputs and both results, so the failing case can be
            // copied into a row.
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("%1(\"%2\", \"%3\", \"%4\"): \"%5\", step by step \"%6\"")
                                     .arg(QLatin1String(name), src, before, after, got, want)));
        }
        // copyalltotd has a different signature, so it is checked here, comparing both the
        // returned text and the list it filled.
        QStringList td;
        QStringList tdWant;
        QCOMPARE(Tmylib::copyalltotd(td, src, before, after), Reference::copyalltotd(tdWant, src, before, after));
        QCOMPARE(td, tdWant);
    }
}

void TestMylib::systemError_chineseThenTheSystemsWords()
{
    // Each error code is paired with a phrase its text must contain.
    const QList<QPair<int, QString>> cases = {{ENOTDIR, "文件夹"}, {EACCES, "权限"},   {ENOSPC, "磁盘空间已满"},
                                              {EROFS, "只读"},     {ENOENT, "不存在"}, {EIO, "磁盘"}};
    for (const auto& [code, said] : cases) {
        const QString text = SystemError::text(code);
        QVERIFY2(text.contains(said), qPrintable(text));
        // The system's own message for the code, from strerror, must close the text inside
        // full-width parentheses.
        QVERIFY2(text.endsWith("（" + QString::fromLocal8Bit(std::strerror(code)) + "）"), qPrintable(text));
    }
    // EXDEV has no phrase of its own and gets the general opening.
    QVERIFY(SystemError::text(EXDEV).startsWith("操作系统报告了一个错误"));
}

void TestMylib::textPool_givesBackEachTextWithItsLength()
{
    // The texts cover empty, ASCII, CJK, characters outside the BMP, more than 65535 characters,
    // mixed scripts and one duplicate.
    const QStringList texts = {"",
                               "Adsense",
                               "广告收入",
                               "表情😀与𠀀字",
                               QString(70000, QChar(0x4E2D)) + "尾",
                               "a\u00e9\u20ac\U0001F600b",
                               "广告收入"};
    TextPool pool;
    QList<qint32> places;
    for (const QString& t : texts)
        places << (t.isEmpty() ? 0 : pool.add(t.toUtf8()));
    // The copy is checked after the original grows and must still read every earlier text.
    const TextPool before = pool; // a copy keeps what it had when the original grows
    pool.add("后来");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QCOMPARE(pool.at(places[i]), texts[i]);
        // Lengths are compared with QString::size, so they count UTF-16 units: an emoji counts as
        // 2.
        QCOMPARE(pool.length(places[i]), texts[i].size());
        QCOMPARE(pool.bytes(places[i]), QByteArrayView(texts[i].toUtf8()));
        QCOMPARE(before.at(places[i]), texts[i]);
    }
    QCOMPARE(pool.size(), before.size() + 1);
    // size() - 1 reads the text added last.
    QCOMPARE(pool.at(pool.size() - 1), QString("后来"));
    // Positions below zero or past the end give an empty text and length 0.
    for (const qsizetype outside : {qsizetype(-1), pool.size(), pool.size() + 5}) {
        QVERIFY(pool.at(outside).isEmpty());
        QCOMPARE(pool.length(outside), 0);
    }
}

// Builds a main that creates a QCoreApplication without a GUI and runs every private slot; the moc
// include below is needed because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestMylib)
#include "tst_mylib.moc"
