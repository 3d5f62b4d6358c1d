// The features' rules and statements on a real database file, without any window: categories and
// accounts, ledger entries and their monthly sums, targets, sources, investments, money texts.
#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/investments/Investments.h"
#include "core/investments/Reminders.h"
#include "core/ledger/Ledger.h"
#include "core/ledger/Sources.h"
#include "core/ledger/Targets.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/Money.h"
#include "core/util/mylib.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QtTest>

// Runs the core's statements against a real database with no window, one QtTest slot per
// behaviour. Before each slot runs, init builds a fresh FreshDatabase, and cleanup deletes it
// afterwards. Every slot therefore starts from an empty store and reaches it through dm(). The
// _data functions fill rows that the slot of the same name reads with QFETCH. Most checks write
// through one module's calls and read back through the same or a neighbouring module. They assert
// trimming, text cleaning, ordering, monthly sums and the refusals expected from the store, and
// the reminder slot also redirects where settings are written.
class TestStatements : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void money_textForms_data();
    void money_textForms();
    void categories_renameCarriesIntoAccounts_removeRefusedWhileUsed();
    void accounts_trimmedAndMatchedExactly();
    void ledger_betweenBothEndsInStoreOrder();
    void ledger_lastTwelveMonthsSumsWholeMonths();
    void targets_saveChangesTheMonthsRecordElseAdds();
    void sources_registeredOnce();
    void investments_roundTripAndMissingRecord();
    void cleanText_data();
    void cleanText();
    void hostileInput_refusedByTheStoreItself();
    void reminders_whichInvestmentsAreDue_data();
    void reminders_whichInvestmentsAreDue();
    void reminders_messagesAndSettingKeptInItsBounds();
    void everyTextField_cleanedByTheStore_data();
    void everyTextField_cleanedByTheStore();

private:
    // Owned here: created in init and deleted in cleanup, so it is null between slots and dm() is
    // only usable inside one.
    FreshDatabase* m_db = nullptr;
    Tdm& dm() { return m_db->dm(); }
    // Adds a ledger entry with an empty note and returns the id Ledger::add gives back, which the
    // tests use to tell rows apart.
    qint64 entry(const QString& fin, double amount, const QDate& day);
};

void TestStatements::init()
{
    // QtTest calls init before every slot and before each data row, so rows never see one
    // another's records.
    m_db = new FreshDatabase;
}

void TestStatements::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

qint64 TestStatements::entry(const QString& fin, double amount, const QDate& day)
{
    // The optional from Money::fromDouble is dereferenced unchecked, so callers pass only amounts
    // that convert.
    return Ledger::add(dm(), {0, fin, *Money::fromDouble(amount), day, QString()});
}

void TestStatements::money_textForms_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 100.0 << "100";
    QTest::newRow("one decimal") << 12.5 << "12.5";
    QTest::newRow("four decimals") << 0.0125 << "0.0125";
    // 1.23456 is expected as "1.2346": rounded at the fourth decimal, not cut off.
    QTest::newRow("fifth decimal rounds") << 1.23456 << "1.2346";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("large") << 987654321.1 << "987654321.1";
}

void TestStatements::money_textForms()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // Round trip through the stored form: trailing zeros are expected to drop, so 12.5 reads
    // "12.5" and 100.0 reads "100". Stored amounts carry four decimals in a qint64 (1000.5 becomes
    // 10005000 below).
    QCOMPARE(Money::toText(*Money::fromDouble(amount)), text);
    // 1e300 times 10000 cannot fit a qint64, so the conversion is expected to give an empty result
    // rather than a wrapped number.
    QVERIFY(!Money::fromDouble(1e300));
}

void TestStatements::categories_renameCarriesIntoAccounts_removeRefusedWhileUsed()
{
    Categories::add(dm(), "网赚");
    Categories::add(dm(), "挂机");
    Accounts::add(dm(), {"站点", "http://a.test", "u", "p", "网赚", ""});
    // Renaming is expected to carry into every account filed under the old title and to keep the
    // title's place in the list.
    Categories::rename(dm(), "网赚", "网赚项目");
    QCOMPARE(Categories::titles(dm()), (QStringList{"网赚项目", "挂机"}));
    QCOMPARE(Categories::accountCount(dm(), "网赚项目"), 1);
    QCOMPARE(Accounts::find(dm(), "站点")->lb, QString("网赚项目"));
    // Refused while an account still uses the category; the unused one goes.
    QVERIFY(!Categories::remove(dm(), "网赚项目"));
    QVERIFY(Categories::remove(dm(), "挂机"));
    QCOMPARE(Categories::titles(dm()), QStringList{"网赚项目"});
}

void TestStatements::accounts_trimmedAndMatchedExactly()
{
    // Surrounding spaces on every field are expected to be trimmed before storing.
    Accounts::add(dm(), {" a_c ", " http://x.test ", " 用户 ", " 密码 ", " 网赚 ", " 备注 "});
    Accounts::add(dm(), {"abc", "http://y.test", "", "", "网赚", ""});
    const Account a = *Accounts::find(dm(), "a_c");
    QCOMPARE(QStringList({a.webname, a.weburl, a.regname, a.pass, a.lb, a.dem}),
             (QStringList{"a_c", "http://x.test", "用户", "密码", "网赚", "备注"}));
    Accounts::remove(dm(), "a_c");
    QVERIFY(!Accounts::find(dm(), "a_c"));
    QVERIFY(Accounts::find(dm(), "abc")); // the wildcard in "a_c" matched nothing else
    // Updating an account whose name is not stored returns false.
    QVERIFY(!Accounts::update(dm(), {"gone", "http://z.test", "", "", "网赚", ""}));
}

void TestStatements::ledger_betweenBothEndsInStoreOrder()
{
    // The later date is written first, so store order and date order disagree.
    const qint64 late = entry("b", 2, QDate(2026, 3, 31));
    const qint64 early = entry("a", 1, QDate(2026, 3, 1));
    // One day past the range's end: between includes both end days and nothing after them.
    entry("outside", 4, QDate(2026, 4, 1));
    const QList<Entry> got = Ledger::between(dm(), QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].id, late); // the order the entries were made, not their dates
    QCOMPARE(got[1].id, early);
    // A reversed range gives an empty list, not a swapped one.
    QVERIFY(Ledger::between(dm(), QDate(2026, 3, 31), QDate(2026, 3, 1)).isEmpty());
}

void TestStatements::ledger_lastTwelveMonthsSumsWholeMonths()
{
    // Reference day 2024-03-10 gives bars 2023.4 through 2024.3. 2023-03-31 (8) falls before the
    // first bar. 2023-04-01 (16) is bar 0, and 2024-02-29 (1.5) is bar 10. The March 1st and 31st
    // entries give 2 + 4 = 6 in bar 11: the whole month is summed, days after the 10th included.
    entry("a", 1.5, QDate(2024, 2, 29));
    entry("b", 2, QDate(2024, 3, 1));
    entry("c", 4, QDate(2024, 3, 31));
    entry("d", 8, QDate(2023, 3, 31));
    entry("e", 16, QDate(2023, 4, 1));
    const QList<MonthBar> bars = Ledger::lastTwelveMonths(dm(), QDate(2024, 3, 10));
    QCOMPARE(bars.size(), 12);
    // Labels are year.month with the month unpadded.
    QCOMPARE(bars.first().label, QString("2023.4"));
    QCOMPARE(bars.first().value, 16.0);
    QCOMPARE(bars[10].value, 1.5);
    QCOMPARE(bars.last().label, QString("2024.3"));
    QCOMPARE(bars.last().value, 6.0);
}

void TestStatements::targets_saveChangesTheMonthsRecordElseAdds()
{
    QVERIFY(!Targets::find(dm(), "2026", "03"));
    // With no record for the month, getmb gives 0 rather than failing.
    QCOMPARE(Targets::getmb(dm(), QDate(2026, 3, 15)), 0.0);
    // The first save adds the record and returns false; the second changes it and returns true.
    QVERIFY(!Targets::save(dm(), "2026", "03", 500));
    QVERIFY(Targets::save(dm(), "2026", "03", 800.5));
    // Any day of March finds the record keyed by "2026" and "03"; April has none.
    QCOMPARE(Targets::getmb(dm(), QDate(2026, 3, 1)), 800.5);
    QCOMPARE(Targets::getmb(dm(), QDate(2026, 4, 1)), 0.0);
}

void TestStatements::sources_registeredOnce()
{
    // Names are trimmed before the duplicate check, so " 问卷 " and "问卷" register once, in
    // first-registered order.
    Sources::registerName(dm(), " 问卷 ");
    Sources::registerName(dm(), "问卷");
    Sources::registerName(dm(), "点击");
    QCOMPARE(Sources::names(dm()), (QStringList{"问卷", "点击"}));
    Sources::remove(dm(), "问卷");
    QCOMPARE(Sources::names(dm()), QStringList{"点击"});
}

void TestStatements::investments_roundTripAndMissingRecord()
{
    Investment v{
        0,     " 理财 ", *Money::fromDouble(1000.5), *Money::fromDouble(-3.25), QDate(2026, 1, 2), QDate(2026, 7, 2),
        "半年"};
    v.id = Investments::add(dm(), v);
    const Investment back = *Investments::find(dm(), v.id);
    QCOMPARE(back.name, QString("理财"));
    // 1000.5 and -3.25 come back as 10005000 and -32500: four-decimal fixed point, signs kept.
    QCOMPARE(back.fin, qint64(10005000));
    QCOMPARE(back.fout, qint64(-32500));
    QCOMPARE(back.fda2, QDate(2026, 7, 2));
    Investments::remove(dm(), v.id);
    // After removal, update finds no row and returns false.
    QVERIFY(!Investments::update(dm(), v));
    QVERIFY(Investments::all(dm()).isEmpty());
}

void TestStatements::cleanText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("note");
    QTest::addColumn<QString>("kept");
    const QChar fffd(QChar::ReplacementCharacter);
    // The note column picks between a one-line field and a note. Controls, tab included, go from
    // both, but a note keeps CR and LF.
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false << "ab";
    QTest::newRow("controls below 32") << QString("a\x01\x1f\tb") << false << "ab";
    QTest::newRow("line breaks in a field") << QString("a\r\nb") << false << "ab";
    QTest::newRow("line breaks in a note") << QString("a\r\nb\x02") << true << "a\r\nb";
    // An unpaired surrogate becomes U+FFFD, while a proper pair such as the emoji is kept whole.
    QTest::newRow("lone high surrogate") << QString("a") + QChar(0xD800) + "b" << false << QString("a") + fffd + "b";
    QTest::newRow("lone low surrogate at the end") << QString("a") + QChar(0xDC00) << false << QString("a") + fffd;
    QTest::newRow("a pair kept") << QString::fromUcs4(U"a😀b") << false << QString::fromUcs4(U"a😀b");
    QTest::newRow("DEL and the C1 controls removed, CJK kept")
        << QString("\x7f中\u0085文\u009b") << false << QString("中文");
    QTest::newRow("line and paragraph separators removed from a field")
        << QString("a\u2028b\u2029c") << false << QString("abc");
    // In a note, U+2028 and U+2029 are each turned into a single \n; a field drops them.
    QTest::newRow("line and paragraph separators are line breaks in a note")
        << QString("a\u2028b\u2029c") << true << QString("a\nb\nc");
}

void TestStatements::cleanText()
{
    QFETCH(QString, typed);
    QFETCH(bool, note);
    QFETCH(QString, kept);
    QCOMPARE(CleanText::stored(typed, note), kept);
}

void TestStatements::hostileInput_refusedByTheStoreItself()
{
    // A NUL reaching the store by any path is taken out, not a place where its length checks stop:
    // what is left is still too long.
    const QString nul = QString("a") + QChar(0) + QString(10000, 'x');
    // The NUL is removed and the 10001 characters left still exceed the store's limit, so both
    // calls throw StoreError.
    QVERIFY_THROWS_EXCEPTION(StoreError, Categories::add(dm(), nul));
    QVERIFY_THROWS_EXCEPTION(StoreError, Accounts::add(dm(), {nul, "http://a.test", "", "", "", ""}));
    // No category was written by the refused call.
    QVERIFY(Categories::titles(dm()).isEmpty());
    // Titles stay unique even when the dialog is not asked.
    Categories::add(dm(), "网赚");
    Categories::add(dm(), "挂机");
    QVERIFY_THROWS_EXCEPTION(StoreError, Categories::add(dm(), "网赚"));
    // Renaming onto another existing title is refused like adding a duplicate.
    QVERIFY_THROWS_EXCEPTION(StoreError, Categories::rename(dm(), "挂机", "网赚"));
    Categories::rename(dm(), "网赚", "网赚"); // its own name is no duplicate
    QCOMPARE(Categories::titles(dm()), (QStringList{"网赚", "挂机"}));
}

void TestStatements::reminders_whichInvestmentsAreDue_data()
{
    // Today is 2026-12-13; reminders three days ahead. Marks: "shown" or "ack" on a day, for the
    // maturity date they were about ("same") or an earlier one ("old").
    QTest::addColumn<QDate>("maturity");
    // A mark reads "kind which offset". Kind picks the acknowledged or the shown map; "same"
    // records the investment's maturity and "old" one ten days earlier. The offset is added to
    // today to give the mark's day.
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("due");
    const QDate today(2026, 12, 13);
    QTest::newRow("today") << today << "" << true;
    QTest::newRow("in 3 days") << today.addDays(3) << "" << true;
    QTest::newRow("in 4 days") << today.addDays(4) << "" << false;
    QTest::newRow("past, never acknowledged") << today.addDays(-40) << "" << true;
    // A past maturity acknowledged for that same date stays quiet even 30 days later.
    QTest::newRow("past, acknowledged a month ago") << today.addDays(-40) << "ack same -30" << false;
    QTest::newRow("past, acknowledged for an earlier date") << today.addDays(-2) << "ack old -3" << true;
    QTest::newRow("no maturity date") << QDate() << "" << false;
    QTest::newRow("shown already today") << today.addDays(1) << "shown same 0" << false;
    QTest::newRow("shown yesterday") << today.addDays(1) << "shown same -1" << true;
    QTest::newRow("upcoming, acknowledged today") << today.addDays(2) << "ack same 0" << false;
    QTest::newRow("upcoming, acknowledged yesterday") << today.addDays(2) << "ack same -1" << true;
    // A mark about an older maturity does not count, so editing the date makes the reminder due
    // again the same day.
    QTest::newRow("date edited after being shown today") << today.addDays(2) << "shown old 0" << true;
}

void TestStatements::reminders_whichInvestmentsAreDue()
{
    QFETCH(QDate, maturity);
    QFETCH(QString, mark);
    QFETCH(bool, due);
    const QDate today(2026, 12, 13);
    // Id 7 must match the key the mark is inserted under below.
    const Investment i{7, "理财", 10000, 12345600, QDate(2026, 1, 1), maturity, ""};
    Reminders::Memory memory;
    if (!mark.isEmpty()) {
        const QStringList m = mark.split(' ');
        const QDate about = m[1] == "same" ? maturity : maturity.addDays(-10);
        (m[0] == "ack" ? memory.acknowledged : memory.shown).insert(7, {about, today.addDays(m[2].toInt())});
    }
    // Due means the maturity is on or before today plus 3 days and no matching mark for the same
    // maturity was made today (shown or acknowledged). For a past date, a matching acknowledgement
    // suppresses it regardless of the day it was made.
    QCOMPARE(Reminders::due({i}, today, 3, memory).size(), due ? 1 : 0);
}

void TestStatements::reminders_messagesAndSettingKeptInItsBounds()
{
    const QDate today(2026, 12, 13);
    // The fourth field 12345600 is expected back as "1234.56" in the message, and 10000 as "1".
    const Investment soon{1, "短期理财", 0, 12345600, QDate(2026, 1, 1), QDate(2026, 12, 15), ""};
    const Investment past{2, "旧项目", 0, 10000, QDate(2026, 1, 1), QDate(2026, 12, 1), ""};
    const Investment later{3, "长期", 0, 10000, QDate(2026, 1, 1), QDate(2026, 12, 16), ""};
    QCOMPARE(Reminders::message({soon}, today), QString("「短期理财」将于 2026-12-15 到期，预计收回 1234.56"));
    QCOMPARE(Reminders::message({past}, today), QString("「旧项目」已于 2026-12-01 到期，预计收回 1"));
    // Several: one line, the nearest first whatever order they came in.
    const QList<Investment> due = Reminders::due({later, soon, past}, today, 3, {});
    QCOMPARE(due.size(), 3);
    QCOMPARE(due.first().id, qint64(2));
    QCOMPARE(Reminders::message(due, today),
             QString("有 1 笔投资已到期、2 笔即将到期，最早的「旧项目」已于 2026-12-01 到期"));
    // The same investment passed twice is counted twice.
    QCOMPARE(Reminders::message({past, past}, today), QString("有 2 笔投资已到期，最早的「旧项目」已于 2026-12-01 到期"));
    // Hundreds due make one line.
    QList<Investment> many;
    for (int n = 0; n < 500; ++n)
        many << Investment{n + 10, QString("项目%1").arg(n), 0, 1, QDate(2026, 1, 1), today, ""};
    QCOMPARE(Reminders::message(Reminders::due(many, today, 3, {}), today),
             QString("有 500 笔投资即将到期，最早的「项目0」将于 2026-12-13 到期"));
    // The setting, kept in the user's settings within its bounds; the memory beside it.
    QTemporaryDir config;
    // Points the settings at the temporary directory, so the saves below do not touch the user's
    // own config.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // With nothing saved, the defaults are enabled and 3 days.
    QCOMPARE(Reminders::loadSettings().enabled, true);
    QCOMPARE(Reminders::loadSettings().days, 3);
    Reminders::saveSettings({false, 99});
    QCOMPARE(Reminders::loadSettings().enabled, false);
    // Days are kept within 0 to 30: 99 is stored as 30 and -5 as 0.
    QCOMPARE(Reminders::loadSettings().days, 30);
    Reminders::saveSettings({true, -5});
    QCOMPARE(Reminders::loadSettings().days, 0);
    // Both marks are written to the same settings file, keyed by investment id, and loadMemory
    // reads them back.
    Reminders::markShown({soon}, today);
    Reminders::acknowledge({past}, today);
    const Reminders::Memory memory = Reminders::loadMemory();
    QCOMPARE(memory.shown.value(1).maturity, soon.fda2);
    QCOMPARE(memory.acknowledged.value(2).day, today);
    QVERIFY(QFileInfo::exists(config.path() + "/Quillet/quillet.conf"));
    // Soon was shown today and past was acknowledged today for its own maturity, so neither is
    // due.
    QVERIFY(Reminders::due({soon, past}, today, 3, memory).isEmpty());
}

void TestStatements::everyTextField_cleanedByTheStore_data()
{
    // Typed text with a NUL, other controls, a tab, a line break, a lone surrogate, a right-to-left
    // override (which makes "txt.exe" read as "exe.txt") and an isolate, DEL, the C1 controls NEL
    // and CSI, the line and paragraph separators, a left-to-right mark, a zero-width space and a
    // byte-order mark.
    const QChar fffd(QChar::ReplacementCharacter);
    // Leading and trailing spaces are included to check trimming in every kind of field.
    const QString typed = QString(" a") + QChar(0) + "b\x01\tc\nd" + QChar(0xD800) + "e" + QChar(0x202E) +
                          "f\u2066gh\x7f\u0085i\u009bj\u2028k\u2029l\u200em\u200bn\ufeffo ";
    // One-line fields and titles keep no control and no invisible mark.
    const QString title = QString("abcd") + fffd + "efghijklmno";
    const QString field = title;
    // A password is kept as typed, less the controls.
    const QString pass = QString("abcd") + fffd + "e" + QChar(0x202E) + "f\u2066ghijkl\u200em\u200bn\ufeffo";
    // A note keeps its line breaks, the separators as line breaks, and its marks.
    const QString note = QString("abc\nd") + fffd + "e" + QChar(0x202E) + "f\u2066ghij\nk\nl\u200em\u200bn\ufeffo";
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Each column name maps to the text expected back after the store cleans it.
    const QList<std::tuple<const char*, QString>> rows = {
        {"weblb.title", title},  {"reginfo.webname", title}, {"reginfo.weburl", field}, {"reginfo.regname", field},
        {"reginfo.pass", pass},  {"reginfo.lb", title},      {"reginfo.dem", note},     {"mylb.lb", title},
        {"mycount.fin", title},  {"mycount.dem", note},      {"myoutdo.name", title},   {"myoutdo.dem", note},
    };
    for (const auto& [name, stored] : rows)
        QTest::newRow(name) << QString(name) << typed << stored;
    // A lone surrogate before a character that would pair with nothing: never merged into one.
    QTest::newRow("lone surrogate, through an account's note")
        << "reginfo.dem" << QString("a") + QChar(0xD800) + "b" << QString("a") + fffd + "b";
}

void TestStatements::everyTextField_cleanedByTheStore()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Each field written through the core's own calls, as an importer or a restore would, and read
    // back through them.
    QString back;
    if (field == "weblb.title") {
        Categories::add(dm(), typed);
        back = Categories::titles(dm()).value(0);
    } else if (field.startsWith("reginfo.")) {
        Account a{"站点", "http://a.test", "user", "pass", "网赚", "备注"};
        // Points at the one Account member that receives the typed text; the others keep plain
        // values.
        QString* target = field == "reginfo.webname"   ? &a.webname
                          : field == "reginfo.weburl"  ? &a.weburl
                          : field == "reginfo.regname" ? &a.regname
                          : field == "reginfo.pass"    ? &a.pass
                          : field == "reginfo.lb"      ? &a.lb
                                                       : &a.dem;
        *target = typed;
        Accounts::add(dm(), a);
        // When the category itself is the field under test, the account is filed under the cleaned
        // title, so that text is used to look it up. value(0) gives an empty Account if nothing is
        // found, so a miss shows as a mismatch rather than a crash.
        const Account got = Accounts::inCategory(dm(), field == "reginfo.lb" ? stored : "网赚").value(0);
        back = field == "reginfo.webname"   ? got.webname
               : field == "reginfo.weburl"  ? got.weburl
               : field == "reginfo.regname" ? got.regname
               : field == "reginfo.pass"    ? got.pass
               : field == "reginfo.lb"      ? got.lb
                                            : got.dem;
    } else if (field == "mylb.lb") {
        Sources::registerName(dm(), typed);
        back = Sources::names(dm()).value(0);
    } else if (field.startsWith("mycount.")) {
        Entry e{0, "来源", 10000, QDate(2026, 12, 1), "备注"};
        (field == "mycount.fin" ? e.fin : e.dem) = typed;
        // Reads the entry back by the id add returned, so the check covers what was actually
        // stored.
        const std::optional<Entry> got = Ledger::find(dm(), Ledger::add(dm(), e));
        back = field == "mycount.fin" ? got->fin : got->dem;
    } else {
        Investment i{0, "理财", 10000, 20000, QDate(2026, 1, 1), QDate(2026, 12, 1), "备注"};
        (field == "myoutdo.name" ? i.name : i.dem) = typed;
        const std::optional<Investment> got = Investments::find(dm(), Investments::add(dm(), i));
        back = field == "myoutdo.name" ? got->name : got->dem;
    }
    QCOMPARE(back, stored);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication only. The moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
