// Income brought in from statement files: encodings, separators, quoted fields, the table among
// other lines, dates and amounts in their usual forms, income told from spending, duplicates,
// the preview through the income page, new sources, the undo, refused files and a long statement.
#include "core/ledger/Imports.h"
#include "core/ledger/Ledger.h"
#include "core/ledger/Sources.h"
#include "core/ledger/Statement.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "gui/pages/ledger/ImportDialog.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/StrGrid.h"
#include "support/Fixtures.h"
#include "support/Seams.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QProcess>
#include <QSpinBox>
#include <QScrollBar>
#include <QTableView>
#include <QScreen>
#include <QtTest>
#include <limits>
#include <sys/stat.h>
#include <sqlite3.h>

using Statement::Row;

namespace {
// Builds the reading that Statement::interpret takes from a guessed or edited column mapping. The
// defaults are an empty fallback source, day-first dates and point decimals, so a test that needs
// month-first dates or decimal commas must pass them itself.
Statement::Reading reading(const Statement::Columns& columns, const QString& source = QString(),
                           Statement::DayOrder order = Statement::DayOrder::DayFirst,
                           Statement::NumberForm form = Statement::NumberForm::PointDecimals)
{
    Statement::Reading r;
    r.columns = columns;
    r.source = source;
    r.order = order;
    r.form = form;
    return r;
}
// The rows of the table only, without the lines around it.
QList<Row> tableRows(const Statement::Rows& rows)
{
    // Rows of kind Outside are the lines around the table, such as account lines, the header and
    // totals. Dropping them lets tests index the table's own rows from zero.
    QList<Row> out;
    for (const Row& r : rows)
        if (r.kind != Row::Outside)
            out << r;
    return out;
}
} // namespace

namespace {

// Encodes text as GB18030 so the tests can feed the reader bytes that are not UTF-8, as locally
// exported statements often are.
QByteArray gb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

// Writes the bytes under the temporary directory and returns the full path. It returns an empty
// string when the file cannot be opened, and later reads of that path then fail.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return f.fileName();
}

// The kinds and reasons of rows, "kind:reason" for the skipped ones.
template<typename RowList>
QStringList kinds(const RowList& rows)
{
    // An Unreadable row falls through every branch to "bad:" with its reason. Duplicates carry
    // their reason too, so one string list can compare both the kind and the wording of each row.
    QStringList out;
    for (const Row& r : rows)
        out << (r.kind == Row::Outside ? QStringLiteral("outside")
                : r.kind == Row::Income
                    ? QStringLiteral("income")
                    : (r.kind == Row::Duplicate ? QStringLiteral("duplicate:") + r.reason
                                                : (r.kind == Row::Spending ? QStringLiteral("spending")
                                                                           : QStringLiteral("bad:") + r.reason)));
    return out;
}

} // namespace

namespace {
// A statement of count income rows over ten years, each one of its own.
Statement::Table longStatement(int count)
{
    // Each row gets a unique note "第i笔", so no two rows are ever duplicates. The date cycles
    // through 3650 days from 2016-01-01, the amount is 1 + i % 5000 with cents i % 100 (row 123 is
    // "124.23"), and the source is one of 20 names.
    QByteArray bytes = "日期,金额,来源,备注\n";
    for (int i = 0; i < count; ++i)
        bytes += QStringLiteral("%1,%2.%3,来源%4,第%5笔\n")
                     .arg(QDate(2016, 1, 1).addDays(i % 3650).toString(Qt::ISODate))
                     .arg(1 + i % 5000)
                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                     .arg(i % 20)
                     .arg(i)
                     .toUtf8();
    // Only the bytes are built here; encoding, separator and header are left for Statement::read
    // to detect, as for a real file.
    return Statement::read(bytes);
}
} // namespace

// Qt Test runs init before and cleanup after every slot, so each test starts on an empty database
// of its own.
class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void read_shapesUsersMeet_data();
    void read_shapesUsersMeet();
    void read_neitherEncodingNorTable_refused_data();
    void read_neitherEncodingNorTable_refused();
    void dates_data();
    void dates();
    void amounts_data();
    void amounts();
    void interpret_incomeSpendingBadRowsAndDuplicates();
    void guesses_refutedByTheValues_andTheFilesOwnTotalFound_data();
    void guesses_refutedByTheValues_andTheFilesOwnTotalFound();
    void paddedPreamble_neverTheHeader_movingTheStartRenamesTheColumns_data();
    void paddedPreamble_neverTheHeader_movingTheStartRenamesTheColumns();
    void incomePage_previewWriteNewSourceAndUndo();
    void preview_cancelledWhileReadingTheStore_saysNothing();
    void longStatement_100000Rows();
    void write_cancelAtRandomMoments_allOrNothingAndNeverTwice();
    void write_failingWhileAnotherHoldsTheStore_saidAndNothingWritten();
    void shapes_noRowLostWithoutAWord_data();
    void shapes_noRowLostWithoutAWord();
    void hostileFiles_refusedWithoutWaiting();
    void unterminatedQuote_beforeManyRows_saidAtItsLineAndTheRestRead();
    void preview_boundsMovedAndMappingRemembered();
    void spreadsheets_readAsTheirCsvTwin_data();
    void spreadsheets_readAsTheirCsvTwin();
    void spreadsheets_damagedOrOversized_refused();
    void x11_preview_atItsSizeOnAScreenOf1280x800_andWorkedByTheKeyboardAlone();

private:
    // Created in init and deleted in cleanup. Tests reach the store through m_db->dm() and through
    // Tdm::dbPath() for raw SQL checks.
    FreshDatabase* m_db = nullptr;
};

void TestImport::init()
{
    // A new database per test keeps entries, sources and the last-import record of one test from
    // turning rows of the next into duplicates.
    m_db = new FreshDatabase;
}

void TestImport::cleanup()
{
    // Some tests pin the date with Clock::set. Resetting it here keeps a fixed day from leaking
    // into later tests.
    Clock::reset();
    delete m_db;
}

// Each row is a raw file and what the reader must find: encoding, separator, header names, the
// cells of each table row and the 1-based file line where each row starts.
void TestImport::read_shapesUsersMeet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("lines");

    // The byte-order mark must be stripped and not end up in the first header name. The quoted
    // "1,234.50" stays one cell despite the comma. CRLF line ends leave no carriage return in the
    // last cell.
    QTest::newRow("UTF-8 with a byte-order mark, commas")
        << QByteArray("\xEF\xBB\xBF") + QString("日期,金额,来源,备注\r\n2026-12-01,\"1,234.50\",问卷星,第一笔\r\n"
                                                "2026-12-02,8,点击赚,\r\n")
                                            .toUtf8()
        << "UTF-8"
        << "," << QStringList{"日期", "金额", "来源", "备注"}
        << QList<QStringList>{{"2026-12-01", "1,234.50", "问卷星", "第一笔"}, {"2026-12-02", "8", "点击赚", ""}}
        << QList<int>{2, 3};
    QTest::newRow("GB18030, tabs, account lines before and a total after")
        << gb18030("账户：张三\n导出时间：2026-12-13 08:00\n\n交易日期\t收/支\t金额\t交易对方\t说明\n"
                   "2026/12/01\t收入\t¥100.00\t点击赚\t日结\n2026/12/02\t支出\t50\t话费充值\t\n合计：150\n")
        << "GB18030"
        << "\t" << QStringList{"交易日期", "收/支", "金额", "交易对方", "说明"}
        << QList<QStringList>{{"2026/12/01", "收入", "¥100.00", "点击赚", "日结"},
                              {"2026/12/02", "支出", "50", "话费充值", ""}}
        << QList<int>{5, 6};
    QTest::newRow("quoted fields with separators, quotes and line breaks")
        << QByteArray("date,amount,source,note\n2026-12-01,10,\"Site, Inc.\",\"he said \"\"ok\"\"\nsecond line\"\n"
                      "2026-12-02,\"3\",x,\"\"\n")
        << "UTF-8"
        << "," << QStringList{"date", "amount", "source", "note"}
        << QList<QStringList>{{"2026-12-01", "10", "Site, Inc.", "he said \"ok\"\nsecond line"},
                              {"2026-12-02", "3", "x", ""}}
        << QList<int>{2, 4};
    // With no header line, the header still has one empty name per column (three here), and the
    // first line is already a row.
    QTest::newRow("semicolons, no header, no byte-order mark")
        << QByteArray("13.12.2026;5;A\n14.12.2026;6;B\n") << "UTF-8"
        << ";" << QStringList{"", "", ""} << QList<QStringList>{{"13.12.2026", "5", "A"}, {"14.12.2026", "6", "B"}}
        << QList<int>{1, 2};
}

void TestImport::read_shapesUsersMeet()
{
    QFETCH(QByteArray, bytes);
    // Statement::read detects everything from the bytes alone. The rows and lines compared below
    // are collected through rowCount, row and line.
    const Statement::Table t = Statement::read(bytes);
    QTEST(t.encoding, "encoding");
    QTEST(QString(t.separator), "separator");
    QTEST(t.header, "header");
    QList<QStringList> rows;
    QList<int> lines;
    for (qsizetype i = 0; i < t.rowCount(); ++i) {
        rows << t.row(i);
        lines << t.line(i);
    }
    QTEST(rows, "rows");
    QTEST(lines, "lines");
}

// Refused inputs and a piece of the message each must give: "编码" (encoding) for text that is not
// in a readable encoding, "没有找到表格" (no table found) for text with no table in it.
void TestImport::read_neitherEncodingNorTable_refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // UTF-16 is refused outright, even though the text inside would be a valid table.
    QTest::newRow("UTF-16") << QByteArray(utf16(QString("日期,金额\n2026-12-01,5\n"))) << "编码";
    // The explicit length of 14 keeps QByteArray from measuring the literal itself. These bytes
    // decode in neither UTF-8 nor GB18030.
    QTest::newRow("bytes of no text") << QByteArray("\xFF\xFE\x80\x81\xFF,\x80\n\xFF\xFF,\x81\n", 14) << "编码";
    // A UTF-8 byte-order mark in front of GB18030 bytes must not make the reader fall back to
    // another encoding. The mark is taken at its word and the bytes then fail.
    QTest::newRow("a byte-order mark over bytes that are not UTF-8")
        << QByteArray("\xEF\xBB\xBF") + gb18030("日期,金额\n2026-12-01,5\n") << "编码";
    QTest::newRow("no table") << QByteArray("just one line of words\n") << "没有找到表格";
}

void TestImport::read_neitherEncodingNorTable_refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    // Refusal comes as a thrown StoreError. A read that returns normally fails the test, and the
    // message is shown when it lacks the expected words.
    try {
        Statement::read(bytes);
        QFAIL("a file was read");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    }
}

// Cases for Statement::parseDate. monthFirst picks the day order, and an invalid QDate means the
// text must be refused rather than read as some day.
void TestImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("monthFirst");
    QTest::addColumn<QDate>("day");
    const QDate d(2026, 12, 13);
    // Accepted forms reach the same day: ISO, single-digit parts, slashes, Chinese year/month/day
    // marks, eight bare digits, and a trailing time or ISO offset, which is dropped.
    QTest::newRow("iso") << "2026-12-13" << false << d;
    QTest::newRow("short parts") << "2026-1-5" << false << QDate(2026, 1, 5);
    QTest::newRow("slashes") << "2026/12/13" << false << d;
    QTest::newRow("chinese") << "2026年12月13日" << false << d;
    QTest::newRow("chinese with time") << "2026年12月13日 08:15" << false << d;
    QTest::newRow("digits") << "20261213" << false << d;
    QTest::newRow("with time") << "2026-12-13 08:15:30" << false << d;
    QTest::newRow("iso time") << "2026-12-13T08:15:30+08:00" << false << d;
    QTest::newRow("day first") << "13.12.2026" << false << d;
    QTest::newRow("month first") << "12.13.2026" << true << d;
    QTest::newRow("day first, time") << "13.12.2026 23:59" << false << d;
    // Refusals: the 30th of February does not exist, and "12.13.2026" read day-first would need
    // month 13. Words, a total label and a date followed by words are not dates either.
    QTest::newRow("no such day") << "2026-02-30" << false << QDate();
    QTest::newRow("day-first reading of a month-first date") << "12.13.2026" << false << QDate();
    QTest::newRow("words") << "昨天" << false << QDate();
    QTest::newRow("a total") << "合计" << false << QDate();
    QTest::newRow("trailing words") << "2026-12-13 左右" << false << QDate();
}

void TestImport::dates()
{
    QFETCH(QString, text);
    QFETCH(bool, monthFirst);
    // The day order is the only setting parseDate takes. The same text can be valid in one order
    // and invalid in the other.
    QTEST(Statement::parseDate(text, monthFirst ? Statement::DayOrder::MonthFirst : Statement::DayOrder::DayFirst),
          "day");
}

// Amounts are scaled to ten-thousandths: "12.5" gives 125000 and "1,234,567.89" gives 12345678900.
// A -1 marks text that parseAmount must refuse, which no real amount in these cases collides with.
void TestImport::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("scaled"); // -1 for none
    QTest::newRow("plain") << "12.5" << qint64(125000);
    QTest::newRow("thousands") << "1,234,567.89" << qint64(12345678900);
    QTest::newRow("yuan sign") << "¥100" << qint64(1000000);
    QTest::newRow("full-width yuan") << "￥ 1,000.00" << qint64(10000000);
    QTest::newRow("dollar") << "$3.25" << qint64(32500);
    QTest::newRow("yuan word after") << "88元" << qint64(880000);
    QTest::newRow("minus") << "-20.5" << qint64(-205000);
    QTest::newRow("minus before sign") << "-¥20" << qint64(-200000);
    // Parentheses mean negative, as in bookkeeping: "(1,000.00)" gives -10000000.
    QTest::newRow("parentheses") << "(1,000.00)" << qint64(-10000000);
    QTest::newRow("plus") << "+7" << qint64(70000);
    // A fifth decimal is rounded to the nearest ten-thousandth. 0.00005 is half of one unit and
    // rounds up to 1.
    QTest::newRow("five decimals rounded") << "0.00005" << qint64(1);
    // Twelve integer digits plus four decimals, 9999999999999999, is the largest accepted.
    // Thirteen integer digits are refused instead of being wrapped or clipped.
    QTest::newRow("twelve digits exact") << "999999999999.9999" << qint64(9999999999999999);
    QTest::newRow("too large") << "10000000000000" << qint64(-1);
    // "1,23" has a group of two digits after the comma, so it is neither thousands nor, in
    // point-decimal form, a decimal. It is refused.
    QTest::newRow("bad grouping") << "1,23" << qint64(-1);
    // A currency's sign or code before or after, with or without a space.
    QTest::newRow("euro after, spaces between thousands") << "2 672,82 €" << qint64(-1); // decimal comma: its own form
    QTest::newRow("euro before") << "€12.50" << qint64(125000);
    QTest::newRow("pound") << "£7" << qint64(70000);
    QTest::newRow("HK$") << "HK$ 1,000" << qint64(10000000);
    QTest::newRow("US$ with a minus before") << "-US$12" << qint64(-120000);
    QTest::newRow("EUR after") << "12.00 EUR" << qint64(120000);
    // A minus may stand after the number or after a currency code. "5.00 GBP-" gives -50000.
    QTest::newRow("GBP after with a minus after") << "5.00 GBP-" << qint64(-50000);
    QTest::newRow("JPY before") << "JPY 300" << qint64(3000000);
    QTest::newRow("HKD after") << "88HKD" << qint64(880000);
    QTest::newRow("RMB then a minus") << "RMB-5" << qint64(-50000);
    // A currency sign or code with no digits is no amount.
    QTest::newRow("a code alone") << "EUR" << qint64(-1);
    QTest::newRow("words") << "一百" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void TestImport::amounts()
{
    QFETCH(QString, text);
    QFETCH(qint64, scaled);
    // The default NumberForm is PointDecimals. Only the euro case is also read with CommaDecimals
    // below.
    const std::optional<qint64> got = Statement::parseAmount(text);
    if (text == "2 672,82 €")
        QCOMPARE(Statement::parseAmount(text, Statement::NumberForm::CommaDecimals).value_or(-1), qint64(26728200));
    if (scaled == -1)
        QVERIFY2(!got, qPrintable(QString::number(got.value_or(0))));
    else
        QCOMPARE(got.value_or(-1), scaled);
}

// Each case checks three guesses against the file's values: which columns hold the date, amount,
// direction and source; the day order; and which line is the file's own total. A -1 in columns
// means no column was guessed for that role.
void TestImport::guesses_refutedByTheValues_andTheFilesOwnTotalFound_data()
{
    // The file; the columns guessed (date, amount, direction, source); the day order; the rows to
    // import, each "day amount source"; the file's own total as found.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<bool>("monthFirst");
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QString>("total");
    // The Type column has no income/spending words, so no direction column is guessed. The
    // Currency column is the same on every row, so it is not taken as the source; the Name column
    // is. The dates only make sense month-first.
    QTest::newRow("PayPal: US dates, a Type that is no direction, a Currency that never varies")
        << QByteArray("\"Date\",\"Time\",\"TimeZone\",\"Name\",\"Type\",\"Status\",\"Currency\",\"Gross\",\"Fee\",\"Net\"\n"
                      "\"04/14/2026\",\"10:00:00\",\"PDT\",\"Survey Co\",\"Express Checkout Payment\",\"Completed\",\"USD\",\"12.50\",\"-0.50\",\"12.00\"\n"
                      "\"04/15/2026\",\"11:00:00\",\"PDT\",\"Click Ltd\",\"Mass Pay Payment\",\"Completed\",\"USD\",\"30.00\",\"0.00\",\"30.00\"\n")
        << QList<int>{0, 7, -1, 3} << true << QStringList{"2026-04-14 12.5 Survey Co", "2026-04-15 30 Click Ltd"}
        << "";
    // An amount with a sign or code other than the yuan is still read. The currency is then
    // appended to the note, and only this case compares notes below.
    QTest::newRow("amounts in other currencies, said in their notes")
        << QByteArray("日期,金额,来源,备注\n2026-12-01,€12.50,欧洲站,月结\n2026-12-02,30 USD,美国站,\n2026-12-03,￥8,国内站,\n")
        << QList<int>{0, 1, -1, 2} << false
        << QStringList{"2026-12-01 12.5 欧洲站 月结 （币种：€）", "2026-12-02 30 美国站 （币种：USD）", "2026-12-03 8 国内站 "}
        << "";
    // The column that repeats one value on every row is passed over as the source in favour of the
    // one whose values vary.
    QTest::newRow("a source column of one value beside one that varies")
        << QByteArray("日期,交易来源地,平台,金额\n2026-12-01,其他,问卷星,10\n2026-12-02,其他,点击赚,20\n2026-12-03,其他,问卷星,30\n")
        << QList<int>{0, 3, -1, 2} << false
        << QStringList{"2026-12-01 10 问卷星", "2026-12-02 20 点击赚", "2026-12-03 30 问卷星"} << "";
    // Numbers under a date header are read as spreadsheet day serials counted from 1899-12-30.
    // 46086 is 2026-03-05; 46087.5 drops its half day and gives 2026-03-06.
    QTest::newRow("spreadsheet day numbers under a date header")
        << QByteArray("日期,金额,来源\n46086,12.5,问卷星\n46087.5,8,点击赚\n")
        << QList<int>{0, 1, -1, 2} << false << QStringList{"2026-03-05 12.5 问卷星", "2026-03-06 8 点击赚"} << "";
    // The footer line holds a count and a sum, and the short row after it is not imported. The
    // total is the footer's non-empty cells joined by a space.
    QTest::newRow("Alipay's footer, a total after a short last row")
        << QByteArray("交易时间,收/支,金额,交易对方\n2026-12-01 09:00,收入,100,问卷星\n2026-12-02 10:00,收入,200,点击赚\n"
                      "已收入:2笔,300.00元,,\n2026-12-03 11:00,收入\n")
        << QList<int>{0, 2, 1, 3} << false << QStringList{"2026-12-01 100 问卷星", "2026-12-02 200 点击赚"}
        << "已收入:2笔 300.00元";
    // Of two lines starting with "#" after the table, the one with the sum is the total, not the
    // list's title above it.
    QTest::newRow("an account statement: the total, not the list's title")
        << QByteArray("日期,收/支,金额,对方\n2026-12-01,收入,16,问卷星\n#账务汇总列表,,,\n#收入合计：16笔，3475.30元,,,\n")
        << QList<int>{0, 2, 1, 3} << false << QStringList{"2026-12-01 16 问卷星"} << "#收入合计：16笔，3475.30元";
}

void TestImport::guesses_refutedByTheValues_andTheFilesOwnTotalFound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, columns);
    QFETCH(bool, monthFirst);
    QFETCH(QStringList, imported);
    QFETCH(QString, total);
    const Statement::Table t = Statement::read(bytes);
    // The columns, day order and rows are each derived from the previous step, as the preview does
    // when it opens.
    const Statement::Columns c = Statement::guess(t);
    QCOMPARE((QList<int>{c.date, c.amount, c.direction, c.source}), columns);
    const Statement::DayOrder order = Statement::guessDayOrder(t, c.date);
    QCOMPARE(order == Statement::DayOrder::MonthFirst, monthFirst);
    Statement::Reading r = reading(c, "默认来源", order);
    const Statement::Rows rows = Statement::interpret(t, r);
    QStringList got;
    for (const Row& row : rows) {
        // An Unreadable row would mean a guess broke a row the file holds correctly. The failure
        // message names the row's line and reason.
        QVERIFY2(row.kind != Row::Unreadable, qPrintable(QString::number(row.line) + ": " + row.reason));
        if (row.kind == Row::Income)
            got << Dates::toText(row.entry.fda) + " " + Money::toText(row.entry.fm) + " " + row.entry.fin +
                       (QTest::currentDataTag() == QByteArray("amounts in other currencies, said in their notes")
                            ? " " + row.entry.dem
                            : QString());
    }
    QCOMPARE(got, imported);
    QCOMPARE(t.total, total);
}

// Files whose preamble lines are padded with separators to the table's width, so they look like
// rows. The header must still be found, at the given file line, and the expected number of incomes
// read.
void TestImport::paddedPreamble_neverTheHeader_movingTheStartRenamesTheColumns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("header"); // the header's first name
    QTest::addColumn<int>("headerLine");
    QTest::addColumn<int>("incomes");
    // As WeChat exports it, opened and saved again in a spreadsheet program: every line padded to
    // the table's eleven fields.
    QByteArray wechat;
    for (const char* line : {"微信支付账单明细", "微信昵称：[张三]", "起始时间：[2026-11-01 00:00:00] 终止时间：[2026-11-30 23:59:59]",
                             "导出类型：[全部]", "导出时间：[2026-12-01 10:00:00]", "", "共3笔记录", "收入：2笔 300.00元",
                             "支出：1笔 15.80元", "中性交易：0笔 0.00元", "注：", "1. 充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易",
                             "2. 本明细仅展示当前账单中的交易，不包括已删除的记录", "3. 本明细仅供个人对账使用", "",
                             "----------------------微信支付账单明细列表--------------------"})
        wechat += QByteArray(line) + ",,,,,,,,,,\r\n";
    wechat += "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\r\n"
              "2026-11-03 09:30:00,转账,问卷星,/,收入,¥100.00,零钱,已存入零钱,1000,/,/\r\n"
              "2026-11-05 12:00:00,商户消费,便利店,饮料,支出,¥15.80,零钱,支付成功,1001,2001,/\r\n"
              "2026-11-09 20:15:00,微信红包,点击赚,/,收入,¥200.00,零钱,已存入零钱,1002,/,/\r\n";
    QTest::newRow("WeChat, padded") << wechat << "交易时间" << 17 << 2;
    // Semicolons and decimal commas. Of the three amounts, -12,00 is spending and two are income.
    QTest::newRow("a bank's title line, padded")
        << QByteArray("Kontoauszug;;;;\nKonto: DE12 3456 7890;;;;\nDatum;Betrag;Verwendungszweck;Auftraggeber;Saldo\n"
                      "01.11.2026;1.234,56;Gehalt;Firma AG;5.000,00\n02.11.2026;-12,00;Gebühr;Bank;4.988,00\n"
                      "03.11.2026;7.000,00;Bonus;Firma AG;11.988,00\n")
        << "Datum" << 3 << 2;
}

void TestImport::paddedPreamble_neverTheHeader_movingTheStartRenamesTheColumns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, header);
    QFETCH(int, headerLine);
    QFETCH(int, incomes);
    Statement::Table t = Statement::read(bytes);
    // headerAt indexes records, and records->line maps it back to the 1-based file line.
    QVERIFY(t.headerAt >= 0);
    QCOMPARE(t.records->line(t.headerAt), headerLine);
    QCOMPARE(t.header.value(0), header);
    Statement::Columns c = Statement::guess(t);
    Statement::Reading r = reading(c, "默认来源");
    // The decimal comma is found from the amount column's values. Without it the bank's "1.234,56"
    // would be refused.
    r.form = Statement::guessNumberForm(t, c.amount);
    const Statement::Rows rows = Statement::interpret(t, r);
    int income = 0;
    for (const Row& row : rows)
        income += row.kind == Row::Income ? 1 : 0;
    QCOMPARE(income, incomes);
    // The start moved up to the file's first line: nothing above names the columns, which are named
    // by their numbers; moved back to the first row, the header names them again.
    Statement::setBounds(t, 1, 9999);
    QCOMPARE(t.headerAt, qsizetype(-1));
    QCOMPARE(t.header.value(0), QString());
    // Starting the table just below the header line brings the header's names back, so bounds and
    // naming stay tied together.
    Statement::setBounds(t, headerLine + 1, 9999);
    QCOMPARE(t.records->line(t.headerAt), headerLine);
    QCOMPARE(t.header.value(0), header);
}

// One stored entry and one statement cover every row kind and the reason each carries.
void TestImport::interpret_incomeSpendingBadRowsAndDuplicates()
{
    // One entry already stored that the statement holds again.
    Ledger::add(m_db->dm(), {0, "点击赚", 1000000, QDate(2026, 12, 1), "日结"});
    const Statement::Table t = Statement::read(gb18030("交易日期\t收/支\t金额\t交易对方\t说明\n"
                                                       "2026/12/01\t收入\t¥100.00\t点击赚\t日结\n"
                                                       "2026/12/02\t支出\t50\t话费充值\t\n"
                                                       "2026/12/03\t收入\t-5\t退款\t\n"
                                                       "2026/12/04\t收入\t二十\t问卷\t\n"
                                                       "昨天\t收入\t20\t问卷\t\n"
                                                       "2026/12/05\t转账\t20\t问卷\t\n"
                                                       "2026/12/06\t\t30\t\t\n"
                                                       "2026/12/07\t收入\t40\t问卷星\t周结\n"
                                                       "2026/12/07\t收入\t40\t问卷星\t周结\n"));
    // The direction column 收/支 is found between date and amount, and the tab-separated columns map
    // in file order.
    const Statement::Columns c = Statement::guess(t);
    QCOMPARE(c.date, 0);
    QCOMPARE(c.direction, 1);
    QCOMPARE(c.amount, 2);
    QCOMPARE(c.source, 3);
    QCOMPARE(c.note, 4);
    const QList<Entry> stored = Ledger::between(m_db->dm(), QDate(2026, 12, 1), QDate(2026, 12, 31));
    // markStored compares the interpreted rows with the stored entries of the month, turning
    // matches into Duplicate. It runs after interpret, which only finds duplicates inside the
    // file.
    Statement::Rows all = Statement::interpret(t, reading(c, "默认来源"));
    Statement::markStored(all, stored);
    const QList<Row> rows = tableRows(all);
    // In order: the stored duplicate; spending; a negative income counted as spending; an amount
    // in words; a date in words; an unknown direction; a row with no direction, counted as
    // spending; income; and a repeat of the row before it.
    QCOMPARE(kinds(rows),
             (QStringList{"duplicate:与已有的记录相同", "spending", "spending", "bad:无法识别的金额：“二十”",
                          "bad:无法识别的日期：“昨天”", "bad:无法识别收支方向：“转账”", "spending", "income",
                          "duplicate:与文件第 9 行相同"}));
    QVERIFY(rows[6].reason.contains("没有写明收支"));
    QVERIFY(rows[1].reason.contains("支出"));
    QVERIFY(rows[2].reason.contains("负数"));
    QCOMPARE(rows[7].entry.fin, QString("问卷星"));
    QCOMPARE(rows[7].entry.fm, qint64(400000));
    QCOMPARE(rows[7].entry.fda, QDate(2026, 12, 7));
    QCOMPARE(rows[7].entry.dem, QString("周结"));
    QVERIFY(rows[7].chosen);
    // Duplicates start unticked, so they are not imported unless the user ticks them.
    QVERIFY(!rows[0].chosen && !rows[8].chosen);
    // Without a source column, every row takes the name given.
    Statement::Columns noSource = c;
    // With neither a source nor a direction column, the row with an empty direction becomes income
    // under the name given.
    noSource.source = -1;
    noSource.direction = -1;
    const QList<Row> named = tableRows(Statement::interpret(t, reading(noSource, "支付宝")));
    QCOMPARE(named[6].kind, Row::Income);
    QCOMPARE(named[6].entry.fin, QString("支付宝"));
    // A source longer than the ledger keeps is refused, not cut.
    const Statement::Table longName =
        Statement::read(QString("日期,金额,来源\n2026-12-01,1,%1\n").arg(QString(51, QChar(0x7ad9))).toUtf8());
    QVERIFY(tableRows(Statement::interpret(longName, reading(Statement::guess(longName))))
                .first()
                .reason.contains("50"));
}

// The whole path from the menu: choosing the file, the preview, writing, the message, a new
// source, the listing, and undo twice.
void TestImport::incomePage_previewWriteNewSourceAndUndo()
{
    // A fixed "today" after the statement's days, so the dates are not treated as future ones.
    // cleanup resets it.
    Clock::set(QDate(2026, 12, 20));
    Sources::registerName(m_db->dm(), "点击赚");
    Ledger::add(m_db->dm(), {0, "点击赚", 1000000, QDate(2026, 12, 1), "日结"});
    QTemporaryDir dir;
    const QString path = writeFile(dir, "支付宝明细.csv",
                                   gb18030("账户：张三\n\n交易日期,收/支,金额,交易对方,说明\n"
                                           "2026/12/01,收入,¥100.00,点击赚,日结\n"
                                           "2026/12/02,支出,50,话费充值,\n"
                                           "2026/12/03,收入,\"1,200.50\",问卷星,月结\n"
                                           "2026/12/04,收入,7,问卷星,\n"
                                           "合计,,1357.5,,\n"));
    ChooserAnswer chooser(path);
    MsgRecorder boxes;
    bool previewed = false;
    // ModalScript answers every modal dialog. Any dialog other than the preview is rejected, and
    // the preview is checked, edited and confirmed.
    ModalScript modal([&](QDialog* d) {
        auto* preview = qobject_cast<ImportDialog*>(d);
        if (!preview)
            return int(QDialog::Rejected);
        previewed = true;
        // The checks run in a lambda because QVERIFY and QCOMPARE return on failure. The import
        // button is then still clicked, so the dialog closes and the test does not hang.
        [&] {
            QVERIFY(preview->fileLabel->text().contains("GB18030"));
            QCOMPARE(preview->dateColumn->currentData().toInt(), 0);
            QCOMPARE(preview->amountColumn->currentData().toInt(), 2);
            QCOMPARE(preview->sourceColumn->currentData().toInt(), 3);
            QCOMPARE(preview->noteColumn->currentData().toInt(), 4);
            QCOMPARE(preview->directionColumn->currentData().toInt(), 1);
            // The account line and the header before the table, the totals after it: shown, not read.
            QCOMPARE(kinds(preview->rows()), (QStringList{"outside", "outside", "duplicate:与已有的记录相同", "spending",
                                                          "income", "income", "outside"}));
            QCOMPARE(preview->rows()[0].line, 1);
            QCOMPARE(preview->rows()[6].line, 8);
            const QString said = preview->summary->text();
            // The sum covers only the ticked rows: 1200.50 + 7 = 1207.5. The file's total of
            // 1357.5 is shown beside it for comparison.
            QVERIFY2(said.contains("将导入 2 条收入记录，合计 1207.5"), qPrintable(said));
            QVERIFY2(said.contains("文件中的合计行：合计 1357.5"), qPrintable(said));
            QVERIFY2(said.contains("问卷星"), qPrintable(said));
            // The user ticks the duplicate after all: three rows go in.
            preview->setChosen(2, true);
            QVERIFY(preview->summary->text().contains("将导入 3 条"));
            // Spending cannot be ticked.
            preview->setChosen(3, true);
            // setChosen ignores spending rows: they stay unticked.
            QVERIFY(!preview->rows()[3].chosen);
        }();
        userClick(preview->importButton);
        return preview->result();
    });
    TForm1 w;
    userChoose(w.importAction);
    QVERIFY(previewed);
    // After the import the window shows the income page, where the new entries are.
    QCOMPARE(w.pc1->currentWidget(), static_cast<QWidget*>(w.incomePage()));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("已导入 3 条收入记录"), qPrintable(boxes.texts().first()));
    const QList<Entry> all = Ledger::between(m_db->dm(), QDate(2026, 12, 1), QDate(2026, 12, 31));
    // The four are the entry typed by hand and the three imported. Ordered by date, index 2 is the
    // 1,200.50 on December 3, that is 12005000.
    QCOMPARE(all.size(), 4);
    QCOMPARE(all[2].fin, QString("问卷星"));
    QCOMPARE(all[2].fm, qint64(12005000));
    QVERIFY(Sources::names(m_db->dm()).contains("问卷星"));
    QCOMPARE(Imports::lastCount(m_db->dm()), 3);
    // The listing shows them: four entries and the total row.
    QCOMPARE(w.incomePage()->fg1->rowCountAll(), 1 + 4 + 1);

    // Undone from the menu after a question: the entries go, the one typed by hand stays.
    boxes.seen.clear();
    userChoose(w.undoImportAction);
    // Undo asks first and then reports, which makes two boxes. The question names the 3 entries.
    QCOMPARE(boxes.seen.size(), 2);
    QVERIFY(boxes.seen[0].text.contains("3 条"));
    QCOMPARE(Ledger::between(m_db->dm(), QDate(2026, 12, 1), QDate(2026, 12, 31)).size(), 1);
    QCOMPARE(w.incomePage()->fg1->rowCountAll(), 1 + 1 + 1);
    // The source the import added goes with it; the one listed before stays.
    QCOMPARE(Sources::names(m_db->dm()), QStringList{"点击赚"});
    boxes.seen.clear();
    userChoose(w.undoImportAction);
    // Once the last import is undone there is nothing left to undo, and the user is told.
    QCOMPARE(boxes.texts(), QStringList{"没有可以撤销的导入"});
}

// 3000 stored entries spread over December 1 to 28 make the preview's duplicate check slow enough
// to show a progress window. Their amounts, 10000 to 12999, never equal the statement's 50000 or
// 60000.
void TestImport::preview_cancelledWhileReadingTheStore_saysNothing()
{
    // Stored entries on the statement's days, so that the preview reads them behind its progress
    // window; the user presses its cancel button at once.
    for (int i = 0; i < 3000; ++i)
        Ledger::add(m_db->dm(), {0, "点击赚", 10000 + i, QDate(2026, 12, 1 + i % 28), ""});
    const Statement::Table t = Statement::read("日期,金额,来源\n2026-12-01,5,问卷星\n2026-12-28,6,问卷星\n");
    MsgRecorder boxes;
    bool pressed = false;
    // A zero-delay timer fires on the first event loop pass, which comes from the progress window
    // while the ImportDialog constructor is still reading.
    QTimer::singleShot(0, [&] {
        if (auto* button = LongTask::progress() ? LongTask::progress()->findChild<QPushButton*>() : nullptr) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            pressed = true;
        }
    });
    ImportDialog preview(t, "/tmp/statement.csv");
    // The button was found and clicked inside the constructor, before it returned.
    QVERIFY(pressed);
    // A user's cancel produces no message box.
    QVERIFY(boxes.seen.isEmpty());
    // What the preview shows then is nothing to import; reading again shows the rows.
    QVERIFY(!preview.importButton->isEnabled());
    preview.reinterpret();
    QCOMPARE(kinds(preview.rows()), (QStringList{"outside", "income", "income"}));
}

void TestImport::longStatement_100000Rows()
{
    // 100000 rows, all unique, also test speed and memory. Table, Rows and the write are used
    // directly, without the dialog.
    const Statement::Table t = longStatement(100000);
    QCOMPARE(t.rowCount(), 100000);
    const Statement::Rows rows = Statement::interpret(t, reading(Statement::guess(t)));
    QList<Entry> entries;
    // chosenRows gives the indexes of ticked rows, and entry(i) builds each one's Entry.
    for (const qint32 i : rows.chosenRows())
        entries << rows.entry(i);
    QCOMPARE(entries.size(), 100000);
    const Imports::Written w = Imports::write(m_db->dm(), entries);
    QCOMPARE(w.entries, 100000);
    // The 20 source names cycled by longStatement are all new to the empty database.
    QCOMPARE(w.newSources.size(), 20);
    // The days written, as the listing after the import shows them.
    QCOMPARE(w.firstDay, QDate::fromString(rawValue(Tdm::dbPath(), "SELECT min(fda) FROM mycount"), Qt::ISODate));
    QCOMPARE(w.lastDay, QDate::fromString(rawValue(Tdm::dbPath(), "SELECT max(fda) FROM mycount"), Qt::ISODate));
    QVERIFY(w.firstDay < w.lastDay);
    QCOMPARE(rawValue(Tdm::dbPath(), "SELECT count(*) FROM mycount"), QString("100000"));
    // The note "第99999笔" is unique, so the sum of its amounts is the last row's amount alone.
    QCOMPARE(rawValue(Tdm::dbPath(), "SELECT sum(fm) FROM mycount WHERE dem = '第99999笔'"),
             QString::number(entries.last().fm));
    QCOMPARE(Imports::lastCount(m_db->dm()), 100000);
}

// A 150000-row import is cancelled at random moments. Each trial must leave either all rows or
// none, and the dialog must block a second click while writing. The generator's fixed seed repeats
// the same delays on every run.
void TestImport::write_cancelAtRandomMoments_allOrNothingAndNeverTwice()
{
    const int count = 150000;
    const Statement::Table t = longStatement(count);
    QRandomGenerator random(2026);
    int stopped = 0;
    int written = 0;
    for (int trial = 0; trial < 20; ++trial) {
        MsgRecorder boxes;
        ImportDialog preview(t, "/tmp/statement.csv");
        QVERIFY(preview.importButton->isEnabled());
        // The count is read before each trial because written trials are undone at their end,
        // bringing the count back.
        const QString before = rawValue(Tdm::dbPath(), "SELECT count(*) FROM mycount");
        // Every other trial is let run, so that both ends are seen however fast the machine writes.
        CancelPresser presser(trial % 2 == 0 ? int(random.bounded(0, 600)) : std::numeric_limits<int>::max());
        // The preview cannot be pressed again while its rows are written: the progress window is
        // modal over it and stays up until the write has ended.
        bool guarded = true;
        QTimer look;
        look.setInterval(5);
        // Sampled every 5 ms while the write's progress window shows. guarded stays true only if
        // the window is modal and parented to the preview each time it is seen.
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (QProgressDialog* w = LongTask::progress(); w && w->isVisible())
                guarded = guarded && w->windowModality() == Qt::WindowModal && w->parentWidget() == &preview;
        });
        look.start();
        // The click returns only when the write has ended or been cancelled, because the progress
        // window runs its own loop.
        QTest::mouseClick(preview.importButton, Qt::LeftButton);
        look.stop();
        QVERIFY(guarded);
        const QString after = rawValue(Tdm::dbPath(), "SELECT count(*) FROM mycount");
        // The cancel message alone tells the two outcomes apart. The store count, the dialog's
        // result and the button state must then agree with it.
        if (boxes.texts().contains("导入已取消，没有写入任何记录。")) {
            ++stopped;
            QVERIFY(presser.pressed);
            QCOMPARE(after, before);
            QCOMPARE(preview.result(), int(QDialog::Rejected));
            // After a cancel the import button is enabled again, so the user can retry.
            QVERIFY(preview.importButton->isEnabled());
        } else {
            ++written;
            QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(" | ")));
            QCOMPARE(preview.result(), int(QDialog::Accepted));
            QCOMPARE(preview.written(), count);
            QCOMPARE(after.toInt(), before.toInt() + count);
            // On the first write only, the same file is opened again. Every row is a duplicate,
            // none is ticked, and import is disabled.
            if (written == 1) {
                // The same file again: every row is one already stored.
                ImportDialog again(t, "/tmp/statement.csv");
                QVERIFY(!again.importButton->isEnabled());
                for (const Row& r : tableRows(again.rows()))
                    QVERIFY(r.kind == Row::Duplicate && !r.chosen);
            }
            // Undoing puts the store back, so the next trial meets no duplicates and before/after
            // counts stay comparable.
            QCOMPARE(Imports::undoLast(m_db->dm()), count);
        }
        // The database must stay intact after every cancel or write.
        QCOMPARE(rawValue(Tdm::dbPath(), "PRAGMA integrity_check"), QString("ok"));
    }
    qInfo("imports: %d stopped, %d written", stopped, written);
    // Each outcome must occur at least once, or the trials proved nothing about the other.
    QVERIFY(stopped > 0);
    QVERIFY(written > 0);
}

void TestImport::write_failingWhileAnotherHoldsTheStore_saidAndNothingWritten()
{
    // The preview is made before the other connection locks the store, so its own read of stored
    // entries succeeds.
    const Statement::Table t = longStatement(1000);
    MsgRecorder boxes;
    ImportDialog preview(t, "/tmp/statement.csv");
    // Another program holds the database, and 取消 is pressed as soon as the window shows: the
    // failure is what the user is told.
    sqlite3* other = nullptr;
    // A second SQLite connection to the same file holds an exclusive transaction. The import's
    // write cannot get in.
    QCOMPARE(sqlite3_open(QFile::encodeName(Tdm::dbPath()).constData(), &other), SQLITE_OK);
    // The guard closes the other connection even when a failed check returns early and skips the
    // rollback below.
    auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A cancel is pressed at once, yet the lock failure is what is reported: one critical box
    // saying another program holds the store, not the quiet cancel message.
    CancelPresser presser(0);
    QTest::mouseClick(preview.importButton, Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes.seen[0].text.contains("另一个程序"), qPrintable(boxes.seen[0].text));
    QCOMPARE(preview.result(), int(QDialog::Rejected));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    // After the rollback the store holds no entry and no import is recorded.
    QCOMPARE(rawValue(Tdm::dbPath(), "SELECT count(*) FROM mycount"), QString("0"));
    QCOMPARE(Imports::lastCount(m_db->dm()), 0);
}

// Each file has lines that could be dropped silently. Every line must appear in the preview with a
// kind, and only income is summed.
void TestImport::shapes_noRowLostWithoutAWord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // each line's kind, the lines around the table too
    QTest::addColumn<qint64>("sum");           // of the rows to import, in ten-thousandths
    QByteArray irregular = "日期,金额,来源,备注\n";
    // Row 4 has an unquoted "1,234.00", giving five fields in a four-column table. It is shown as
    // bad, and the other eight rows sum to 1+2+3+5+6+7+8+9 = 41, that is 410000.
    for (int i = 1; i <= 9; ++i)
        irregular += i == 4 ? QByteArray("2026-12-04,1,234.00,问卷星,月结\n")
                            : QString("2026-12-%1,%2,问卷星,第%2笔\n").arg(i, 2, 10, QChar('0')).arg(i).toUtf8();
    QStringList irregularKinds{"outside"};
    for (int i = 1; i <= 9; ++i)
        irregularKinds << (i == 4 ? "bad:这一行有 5 列，表格有 4 列（也许某个字段里有没加引号的分隔符）" : "income");
    QTest::newRow("a row with a field too many in the middle") << irregular << irregularKinds << qint64(410000);
    // The last row has two fields. It is bad and does not end the table, and 5 + 6 = 11 gives
    // 110000.
    QTest::newRow("a short row at the end")
        << QByteArray("日期,金额,来源,备注\n2026-12-01,5,问卷星,a\n2026-12-02,6,问卷星,b\n2026-12-03,7\n")
        << QStringList{"outside", "income", "income", "bad:这一行有 2 列，表格有 4 列（也许某个字段里有没加引号的分隔符）"}
        << qint64(110000);
    // A line of 5000 commas is refused for exceeding 1000 columns without stopping the rows around
    // it. 5 + 7 gives 120000.
    QTest::newRow("a line of thousands of commas among the rows")
        << QByteArray("日期,金额,来源,备注\n2026-12-01,5,问卷星,a\n2026-12-02," + QByteArray(5000, ',') +
                      "\n2026-12-03,7,问卷星,c\n")
        << QStringList{"outside", "income", "bad:第 3 行有超过 1000 列", "income"} << qint64(120000);
    // Decimal commas with a negative in parentheses and a trailing minus. Those two are spending;
    // 1234.56 + 7000.00 = 8234.56 gives 82345600. The 合计 line is outside.
    QTest::newRow("a bank's decimal commas, parentheses and a trailing minus")
        << QByteArray("账号;6222 0000 1111\n日期;金额;摘要;对方\n01.12.2026;1.234,56;工资;公司\n"
                      "02.12.2026;(12,00);手续费;银行\n03.12.2026;7.000,00;奖金;公司\n04.12.2026;5,00-;冲正;银行\n"
                      "合计;8.217,56;;\n")
        << QStringList{"outside", "outside", "income", "spending", "income", "spending", "outside"}
        << qint64(82345600);
    // A withdrawal with "/" as direction is not income. The "/" marks in notes are empty values.
    // 100 + 8.88 = 108.88 gives 1088800.
    QTest::newRow("WeChat's shape, without a hand fix")
        << QString("微信支付账单明细\n微信昵称：[小王]\n起始时间：[2026-12-01 00:00:00] 终止时间：[2026-12-31 23:59:59]\n"
                   "----------------------微信支付账单明细列表--------------------\n"
                   "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
                   "2026-12-01 10:00:00,转账,点击赚,/,收入,¥100.00,零钱,已存入零钱,1001,/,/\n"
                   "2026-12-02 11:00:00,商户消费,便利店,饮料,支出,¥5.50,零钱,支付成功,1002,2002,/\n"
                   "2026-12-03 12:00:00,零钱提现,招商银行,/,/,¥50.00,零钱,提现已到账,1003,/,/\n"
                   "2026-12-04 13:00:00,微信红包,问卷星,/,收入,¥8.88,零钱,已存入零钱,1004,/,周结\n")
               .toUtf8()
        << QStringList{"outside", "outside", "outside", "outside", "outside", "income", "spending", "spending", "income"}
        << qint64(1088800);
}

void TestImport::shapes_noRowLostWithoutAWord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(qint64, sum);
    const Statement::Table t = Statement::read(bytes);
    const Statement::Columns c = Statement::guess(t);
    // The number form is guessed from the amounts, as the preview does. The bank case needs comma
    // decimals.
    const Statement::NumberForm form = Statement::guessNumberForm(t, c.amount);
    const Statement::Rows rows = Statement::interpret(t, reading(c, "默认", Statement::DayOrder::DayFirst, form));
    QCOMPARE(kinds(rows), expected);
    // Every line of the file that holds anything is in the preview, once, in order.
    QList<int> lines;
    for (const Row& r : rows)
        lines << r.line;
    // Each newline ends one line, and every two newlines in a row mean an empty line, which is not
    // listed. None of these files has an empty line, so the count equals the number of lines.
    QCOMPARE(lines.size(), int(bytes.count('\n')) - int(bytes.count("\n\n")));
    // Rows keep file order, so a bad row sits where it stood in the file.
    QVERIFY(std::is_sorted(lines.cbegin(), lines.cend()));
    qint64 chosen = 0;
    for (const Row& r : rows)
        chosen += r.chosen ? r.entry.fm : 0;
    QCOMPARE(chosen, sum);
    // Blank marks are no text: WeChat's "/" is no note.
    for (const Row& r : rows)
        if (r.kind == Row::Income)
            QVERIFY2(r.entry.dem != "/" && !r.entry.fin.isEmpty(), qPrintable(r.entry.dem));
}

// Paths that are no regular file, or too big, must be refused by readFile before any reading.
// Reading a pipe with no writer, or /dev/zero, would otherwise block or never end.
void TestImport::hostileFiles_refusedWithoutWaiting()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("明细.csv");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString huge = dir.filePath("huge.csv");
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize makes a sparse file, so the size check is tested without writing 300 MB.
        QVERIFY(f.resize(300LL * 1024 * 1024)); // sparse: 300 MB that cost no disk
    }
    const QList<QPair<QString, QString>> cases = {
        {fifo, "不是普通文件"}, {"/dev/zero", "不是普通文件"}, {dir.path(), "不是普通文件"}, {huge, "超过了明细文件的上限"}};
    for (const auto& [path, why] : cases) {
        try {
            Statement::readFile(path);
            QFAIL(qPrintable(path + " was read"));
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
        }
    }
    // Through the income page as the user chooses it: said, and the program goes on.
    ChooserAnswer chooser(fifo);
    MsgRecorder boxes;
    // Every dialog is rejected. Nothing should be shown except the message box, which shown being
    // empty confirms: no preview opened.
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userChoose(w.importAction);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen[0].text.contains("不是普通文件"), qPrintable(boxes.seen[0].text));
    QVERIFY(modal.shown.isEmpty());
}

// One unclosed quote must not swallow the rest of the file, and an overlong field is refused by
// itself.
void TestImport::unterminatedQuote_beforeManyRows_saidAtItsLineAndTheRestRead()
{
    // A quote opened on line 3 and never closed, then 200,000 rows: line 3 is said to be broken and
    // every row after it is read; a field longer than a statement holds is said too.
    QByteArray bytes = "日期,金额,来源,备注\n2026-12-01,1,问卷星,\n2026-12-02,2,问卷星,\"没有结束的备注\n";
    // The 200000 rows repeat over a short cycle of date, amount and source with empty notes. Many
    // are duplicates inside the file, which is why Duplicate is counted with Income below.
    for (int i = 0; i < 200000; ++i)
        bytes += QString("%1,%2,来源%3,\n").arg(QDate(2016, 1, 1).addDays(i % 3650).toString(Qt::ISODate)).arg(1 + i % 90).arg(i % 7).toUtf8();
    // A 5000-character note is over the 4000-character limit for a field.
    bytes += "2026-12-03,3,问卷星," + QByteArray(5000, 'x') + "\n";
    const Statement::Table t = Statement::read(bytes);
    const QList<Row> rows = tableRows(Statement::interpret(t, reading(Statement::guess(t))));
    QCOMPARE(rows.size(), 1 + 1 + 200000 + 1);
    QCOMPARE(rows[1].line, 3);
    QCOMPARE(rows[1].kind, Row::Unreadable);
    QCOMPARE(rows[1].reason, QString("第 3 行的引号没有结束"));
    // Reading starts again on the line after the broken quote, as if the quote had not opened.
    QCOMPARE(rows[2].line, 4);
    QCOMPARE(rows[2].kind, Row::Income);
    QCOMPARE(rows.last().kind, Row::Unreadable);
    QVERIFY2(rows.last().reason.contains("超过 4000 个字符"), qPrintable(rows.last().reason));
    int income = 0;
    for (const Row& r : rows)
        income += r.kind == Row::Income || r.kind == Row::Duplicate ? 1 : 0;
    QCOMPARE(income, 200001);
}

// The table's first line is moved with the keyboard and two columns are swapped. The next file
// with the same header must open with that mapping.
void TestImport::preview_boundsMovedAndMappingRemembered()
{
    const QByteArray bytes = "账户：张三\n导出时间：2026-12-13\n来源,说明,日期,金额\n"
                             "问卷星,月结,2026-12-01,5\n点击赚,日结,2026-12-02,6\n点击赚,日结,2026-12-03,7\n";
    Statement::Table t = Statement::read(bytes);
    MsgRecorder boxes;
    {
        ImportDialog preview(t, "/tmp/明细.csv");
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.firstLine->value(), 4);
        QCOMPARE(preview.lastLine->value(), 6);
        QCOMPARE(kinds(preview.rows()),
                 (QStringList{"outside", "outside", "outside", "income", "income", "income"}));
        // The user moves the table's first line down by one, with the keyboard.
        preview.firstLine->setFocus();
        preview.firstLine->selectAll();
        QTest::keyClicks(preview.firstLine, "5");
        QTest::keyClick(preview.firstLine, Qt::Key_Tab);
        QCOMPARE(kinds(preview.rows()),
                 (QStringList{"outside", "outside", "outside", "outside", "income", "income"}));
        // The user makes the note column the source instead, and imports.
        preview.sourceColumn->setCurrentIndex(preview.sourceColumn->findData(1));
        preview.noteColumn->setCurrentIndex(preview.noteColumn->findData(0));
        QCOMPARE(preview.rows()[4].entry.fin, QString("日结"));
        QTest::mouseClick(preview.importButton, Qt::LeftButton);
        QCOMPARE(preview.result(), int(QDialog::Accepted));
        // Only the two rows left in the table are written.
        QCOMPARE(preview.written(), 2);
    }
    // The next statement with the same header comes up with the user's choice.
    ImportDialog again(Statement::read(bytes), "/tmp/明细2.csv");
    QCOMPARE(again.sourceColumn->currentData().toInt(), 1);
    QCOMPARE(again.noteColumn->currentData().toInt(), 0);
    QCOMPARE(again.dateColumn->currentData().toInt(), 2);
}

namespace {
// The entries a statement file gives with its guessed reading.
QList<Entry> entriesOf(const QString& path)
{
    // readFile takes CSV and workbooks alike. Only ticked rows are kept, the same ones that would
    // be imported.
    const Statement::Table t = Statement::readFile(path);
    const Statement::Columns c = Statement::guess(t);
    QList<Entry> out;
    for (const Row& r : Statement::interpret(t, reading(c, "默认", Statement::DayOrder::DayFirst,
                                                        Statement::guessNumberForm(t, c.amount))))
        if (r.chosen)
            out << r.entry;
    return out;
}

// Runs a Python script with Debian's spreadsheet libraries; false when they are not there.
bool python(const QString& script, const QStringList& arguments)
{
    // Runs python3 with the script passed by -c and the arguments after it. It is false on a
    // two-minute timeout, a crash or a nonzero exit, which the callers use to skip.
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

// One case per workbook format: .xlsx made by openpyxl and .xls made by xlwt.
void TestImport::spreadsheets_readAsTheirCsvTwin_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow(".xlsx written by openpyxl, dates and amounts as numbers") << "xlsx";
    QTest::newRow(".xls written by xlwt, dates and amounts as numbers") << "xls";
}

void TestImport::spreadsheets_readAsTheirCsvTwin()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The same statement as a CSV file and as a workbook: account lines, a header, income and
    // spending, a note with a comma, a total.
    const QString csv = writeFile(dir, "twin.csv",
                                  "账户：张三\n交易时间,收/支,金额,交易对方,备注\n"
                                  "2026-12-01 09:30:00,收入,100.5,问卷星,\"日结,第1笔\"\n"
                                  "2026-12-02 10:00:00,支出,20,便利店,\n"
                                  "2026-12-03 11:15:00,收入,1234.5678,点击赚,月结\n"
                                  "2026-12-04 00:00:00,收入,7,众包平台,\n"
                                  "合计,,1362.0678,,\n");
    // The workbook holds the same rows, but dates are real date cells with a time format and
    // amounts are numbers.
    const QString book = dir.filePath("twin." + kind);
    const QString script = kind == "xlsx" ? R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = '明细'
ws.append(['账户：张三'])
ws.append(['交易时间', '收/支', '金额', '交易对方', '备注'])
rows = [((2026,12,1,9,30), '收入', 100.5, '问卷星', '日结,第1笔'), ((2026,12,2,10,0), '支出', 20, '便利店', None),
        ((2026,12,3,11,15), '收入', 1234.5678, '点击赚', '月结'), ((2026,12,4,0,0), '收入', 7, '众包平台', None)]
for when, d, amount, who, note in rows:
    ws.append([datetime.datetime(*when), d, amount, who, note])
    ws.cell(row=ws.max_row, column=1).number_format = 'yyyy-mm-dd hh:mm:ss'
ws.append(['合计', None, 1362.0678])
wb.save(sys.argv[1])
)"
                                              : R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('明细')
when = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
ws.write(0, 0, '账户：张三')
for c, h in enumerate(['交易时间', '收/支', '金额', '交易对方', '备注']): ws.write(1, c, h)
rows = [((2026,12,1,9,30), '收入', 100.5, '问卷星', '日结,第1笔'), ((2026,12,2,10,0), '支出', 20, '便利店', None),
        ((2026,12,3,11,15), '收入', 1234.5678, '点击赚', '月结'), ((2026,12,4,0,0), '收入', 7, '众包平台', None)]
for r, (w, d, amount, who, note) in enumerate(rows, start=2):
    ws.write(r, 0, datetime.datetime(*w), when); ws.write(r, 1, d); ws.write(r, 2, amount); ws.write(r, 3, who)
    if note: ws.write(r, 4, note)
ws.write(6, 0, '合计'); ws.write(6, 2, 1362.0678)
wb.save(sys.argv[1])
)";
    // The test is skipped, not failed, when the libraries are missing.
    if (!python(script, {book}))
        QSKIP("python3-openpyxl or python3-xlwt is not installed (scripts/setup.sh installs them)");
    const QList<Entry> fromCsv = entriesOf(csv);
    // Three incomes: the spending row is not chosen and the total is outside.
    QCOMPARE(fromCsv.size(), 3);
    const QList<Entry> fromBook = entriesOf(book);
    QCOMPARE(fromBook.size(), fromCsv.size());
    // Days, amounts to the ten-thousandth, sources and notes must match field by field. 1234.5678
    // gives 12345678 in both.
    for (int i = 0; i < fromCsv.size(); ++i) {
        QCOMPARE(fromBook[i].fda, fromCsv[i].fda);
        QCOMPARE(fromBook[i].fm, fromCsv[i].fm);
        QCOMPARE(fromBook[i].fin, fromCsv[i].fin);
        QCOMPARE(fromBook[i].dem, fromCsv[i].dem);
    }
    const Statement::Table t = Statement::readFile(book);
    // The sheet's name is kept on the table, and the total line is found in a workbook as well.
    QCOMPARE(t.sheet, QString("明细"));
    QCOMPARE(t.total.left(2), QString("合计"));
}

void TestImport::spreadsheets_damagedOrOversized_refused()
{
    QTemporaryDir dir;
    // A zip that is no workbook, a workbook cut short, and a part that unpacks beyond the bound.
    const QString notBook = writeFile(dir, "a.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
    const QString bomb = dir.filePath("bomb.xlsx");
    // A worksheet part of 600 MiB of zeros compresses to little on disk. Reading must stop at the
    // unpacked-size limit instead of inflating it.
    if (!python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        block = b'\0' * (1 << 20)
        for i in range(600): f.write(block)
)",
                {bomb}))
        QSKIP("python3 is not there to make the file");
    for (const auto& [path, why] : QList<QPair<QString, QString>>{{notBook, "已经损坏"}, {bomb, "上限"}}) {
        try {
            Statement::readFile(path);
            QFAIL(qPrintable(path + " was read"));
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
        }
    }
}

// Runs only on a real X11 session. The preview must fit the screen with no horizontal scroll bar
// and at least 15 rows showing, and must be workable by keyboard alone.
void TestImport::x11_preview_atItsSizeOnAScreenOf1280x800_andWorkedByTheKeyboardAlone()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X11 desktop of its own (ctest -R tst_import_x11)");
    Clock::set(QDate(2026, 12, 20));
    // A statement of thirty incomes, with a long note on each, and a line of account information.
    QByteArray text = "账户：张三\n交易日期,收/支,金额,交易对方,说明\n";
    for (int day = 1; day <= 30; ++day)
        text += QString("2026/11/%1,收入,%2.50,问卷星,第%1天的问卷奖励（含推荐奖励和签到奖励）\n")
                    .arg(day, 2, 10, QChar('0'))
                    .arg(day * 10)
                    .toUtf8();
    QTemporaryDir dir;
    const QString path = writeFile(dir, "statement.csv", text);
    ChooserAnswer chooser(path);
    // Real dialogs are kept instead of scripted answers, so the preview is truly shown and laid
    // out. The file chooser is still answered with the path.
    RealDialogs real;
    MsgRecorder boxes;
    TForm1 w;
    w.move(120, 60);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QString seen;
    int ticksBefore = -1, ticksAfter = -1;
    bool tabLeftTheTable = false;
    QTimer user;
    user.setSingleShot(true);
    // Polls every 50 ms until the preview is the active modal window, then waits 300 ms so its
    // layout and size settle before measuring.
    connect(&user, &QTimer::timeout, this, [&] {
        auto* preview = qobject_cast<ImportDialog*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible()) {
            user.start(50);
            return;
        }
        QTest::qWait(300);
        const QRect screen = preview->screen()->availableGeometry();
        QTableView* table = preview->preview;
        // Rows shown is the row under the viewport's last pixel minus the first visible row, plus
        // one.
        const int rowsShown = table->rowAt(table->viewport()->height() - 1) - table->rowAt(0) + 1;
        const int lastColumn = table->model()->columnCount() - 1;
        seen = QString("size %1x%2, hint %3x%4, within the screen %5, rows shown %6, the last column at %7+%8 of %9, "
                       "scroll bar %10")
                   .arg(preview->width())
                   .arg(preview->height())
                   .arg(preview->sizeHint().width())
                   .arg(preview->sizeHint().height())
                   .arg(screen.contains(preview->frameGeometry()))
                   .arg(rowsShown)
                   .arg(table->columnViewportPosition(lastColumn))
                   .arg(table->columnWidth(lastColumn))
                   .arg(table->viewport()->width())
                   .arg(table->horizontalScrollBar()->isVisible());
        // The keyboard alone: Tab to the table, down to a row, Space unticks it whatever column is
        // current, Tab leaves the table, Enter imports.
        for (int i = 0; i < 20 && QApplication::focusWidget() != table; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto ticked = [&] {
            int n = 0;
            for (qsizetype i = 0; i < preview->rows().size(); ++i)
                n += preview->rows().chosen(i) ? 1 : 0;
            return n;
        };
        ticksBefore = ticked();
        // Starting at column 5 shows that Space toggles the row's tick whatever column is current.
        // Down moves to the next row first.
        table->setCurrentIndex(table->model()->index(4, 5));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Space);
        ticksAfter = ticked();
        QTest::keyClick(table, Qt::Key_Tab);
        tabLeftTheTable = QApplication::focusWidget() != table;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    user.start(50);
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    QVERIFY2(!seen.isEmpty(), "the preview never came");
    qInfo("%s", qPrintable(seen));
    // "within the screen 1" means the frame lies inside the available geometry, and "scroll bar 0"
    // means the horizontal bar is hidden.
    QVERIFY2(seen.contains("within the screen 1") && seen.contains("scroll bar 0"), qPrintable(seen));
    const int rowsShown = seen.section("rows shown ", 1).section(',', 0, 0).toInt();
    QVERIFY2(rowsShown >= 15, qPrintable(seen));
    QCOMPARE(ticksBefore, 30);
    QCOMPARE(ticksAfter, 29);
    QVERIFY(tabLeftTheTable);
    // 30 ticked rows minus the one unticked by Space leave 29 entries in November.
    QCOMPARE(Ledger::between(m_db->dm(), QDate(2026, 11, 1), QDate(2026, 11, 30)).size(), 29);
    QVERIFY2(!boxes.texts().isEmpty() && boxes.texts().last().startsWith("已导入 29 条"), qPrintable(boxes.texts().join('|')));
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
