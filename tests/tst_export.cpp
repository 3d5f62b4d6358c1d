// Export of the income and investment grids to .xls files, read back with an independent reader
// (Debian's python3-xlrd), and the calculator buttons.
#include "core/investments/Investments.h"
#include "core/ledger/Ledger.h"
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/XlsWriter.h"
#include "core/modules/xlsx/XlsxWriter.h"
#include "gui/pages/accounts/AccountsPage.h"
#include "gui/pages/investments/InvestmentsPage.h"
#include "gui/modules/chart/ChartPane.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/pages/ledger/TargetBar.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/Unit1.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/StrGrid.h"
#include "support/Seams.h"

#include "core/util/Clock.h"
#include "core/util/Money.h"
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Every sheet of an .xls (xlrd) or .xlsx (openpyxl) workbook: [sheet][row][column] as
// {"t": "s" text, "n" number, "e" empty; "v": value}.
QJsonArray readSheets(const QString& path)
{
    // Runs Python with xlrd for .xls and openpyxl for .xlsx, and reads the JSON it prints. Any
    // failure prints Python's error and returns an empty array, so the caller's size checks fail.
    // An xlrd cell type other than 0, 1 or 2 makes the script fail.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", R"(
import json, sys
path = sys.argv[1]
out = []
if path.endswith(".xlsx"):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    for sheet in book.worksheets:
        rows = []
        for row in sheet.iter_rows(values_only=True):
            rows.append([{"t": "e" if v is None else ("n" if isinstance(v, (int, float)) else "s"), "v": v} for v in row])
        out.append(rows)
else:
    import xlrd
    book = xlrd.open_workbook(path)
    for sheet in book.sheets():
        out.append([[{"t": {0: "e", 1: "s", 2: "n"}[sheet.cell_type(r, c)], "v": sheet.cell_value(r, c)}
                     for c in range(sheet.ncols)] for r in range(sheet.nrows)])
print(json.dumps(out))
)",
                                      path});
    if (!python.waitForFinished(180000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The names of a workbook's sheets, in order.
QStringList sheetNames(const QString& path)
{
    // on_demand lets xlrd read the sheet names without loading every sheet. A failure returns an
    // empty list.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", R"(
import sys
path = sys.argv[1]
if path.endswith(".xlsx"):
    import openpyxl
    print("\n".join(openpyxl.load_workbook(path, read_only=True).sheetnames))
else:
    import xlrd
    print("\n".join(xlrd.open_workbook(path, on_demand=True).sheet_names()))
)",
                                      path});
    if (!python.waitForFinished(180000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n');
}

// Reads every cell of the first sheet: [[{"t": type, "v": value}, ...], ...]; xlrd's types are
// 0 empty, 1 text, 2 number.
QJsonArray readBack(const QString& path)
{
    // Only the first sheet, with xlrd's numeric cell types, unlike the letters of readSheets. A
    // failure prints the error and returns an empty array.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
print(json.dumps([[{"t": sheet.cell_type(r, c), "v": sheet.cell_value(r, c)} for c in range(sheet.ncols)]
                  for r in range(sheet.nrows)]))
)",
                                      path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

// Export of the income and investment grids to .xls and .xlsx, each file read back independently;
// also long tables, long texts, cancelling, write failures and the calculator buttons.
class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void incomeGrid_rightAfterPageUp();
    void incomeGrid_emptyMonth();
    void investmentGrid_withNegativeAndChinese();
    void xls_amountsFromNumbers_sameBytesAsFromTheirTexts();
    void nameWithoutExtension_getsXls_existingFileReplaced();
    void chooser_opensWhereTheLastExportWent();
    void cancel_writesAndShowsNothing();
    void nameWithoutExtension_xlsxChosen_writesXlsx();
    void longTables_goOnOverFurtherSheets_data();
    void longTables_goOnOverFurtherSheets();
    void longText_cutOnACharacter_data();
    void longText_cutOnACharacter();
    void xlsx_fromTheIncomeGrid_sameCells();
    void largeExport_offTheWindowThread_cancelWritesNothing();
    void export_cancelAtRandomMoments_theOlderFileOrTheWholeNewOne();
    void writeFailure_reachesErrorReportAndLeavesNothing();
    void tenThousandRows();
    void calculator_startsFirstFoundOrNothing();

private:
    // Made in init and deleted in cleanup. m_dm points into m_db and is not deleted on its own.
    FreshDatabase* m_db = nullptr;
    Tdm* m_dm = nullptr;
    MsgRecorder* m_boxes = nullptr;
    QTemporaryDir* m_out = nullptr;
    void compare(StrGrid* grid, const QString& path, const QList<int>& amountColumns, int expectedColumns);
};

// The clock is fixed at 13 December 2026, so the month shown is December 2026 and entries from
// January 2027 fall outside it.
void TestExport::init()
{
    m_db = new FreshDatabase;
    m_dm = &m_db->dm();
    m_boxes = new MsgRecorder;
    m_out = new QTemporaryDir;
    Clock::set(QDate(2026, 12, 13));
}

void TestExport::cleanup()
{
    // The real clock is restored before the objects are deleted.
    Clock::reset();
    delete m_out;
    delete m_boxes;
    delete m_db;
}

// Compares the grid with the first sheet read back. x counts only visible columns, so hidden grid
// columns leave no gap in the sheet. Empty texts must be empty cells, amounts below the header
// must be numbers equal to their text, and all else must be text.
void TestExport::compare(StrGrid* grid, const QString& path, const QList<int>& amountColumns, int expectedColumns)
{
    const QJsonArray sheet = readBack(path);
    QCOMPARE(sheet.size(), grid->rowCountAll());
    for (int r = 0; r < grid->rowCountAll(); ++r) {
        const QJsonArray row = sheet[r].toArray();
        int x = 0;
        for (int c = 0; c < grid->colCount(); ++c) {
            if (grid->colHidden(c))
                continue;
            const QString text = grid->cell(c, r);
            // Cells past the end of a row read back as empty.
            const QJsonObject cell = row.size() > x ? row[x].toObject() : QJsonObject{{"t", 0}, {"v", ""}};
            ++x;
            if (text.isEmpty()) {
                QCOMPARE(cell["t"].toInt(), 0);
            } else if (r > 0 && amountColumns.contains(c)) {
                QCOMPARE(cell["t"].toInt(), 2);
                QCOMPARE(cell["v"].toDouble(), text.toDouble());
            } else {
                QCOMPARE(cell["t"].toInt(), 1);
                QCOMPARE(cell["v"].toString(), text);
            }
        }
        // Every row has exactly expectedColumns visible columns, and the sheet has no column
        // beyond them.
        QCOMPARE(x, expectedColumns);
        QVERIFY(row.size() <= expectedColumns);
    }
}

void TestExport::incomeGrid_rightAfterPageUp()
{
    // Amounts are in ten-thousandths: 3500000 is 350 and 1000 is 0.1, so the total row reads
    // 350.1. The remark holds both kinds of quote mark.
    Ledger::add(*m_dm, {0, "威客任务", 3500000, QDate(2026, 12, 1), "海报 \"设计\"'稿"});
    Ledger::add(*m_dm, {0, "问卷", 1000, QDate(2026, 12, 2), ""});
    // Falls in January 2027, outside the month shown, so the sheet has a header, two entries and
    // the total.
    Ledger::add(*m_dm, {0, "下月", 5, QDate(2027, 1, 2), ""});
    const QString path = m_out->path() + "/收入.xls";
    ChooserAnswer chooser(path);
    TForm1 w;
    // ToolButton4 opens the income page, and its SpeedButton7 exports.
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    // The chooser is asked once, offering both formats, with .xls as the default suffix.
    QCOMPARE(chooser.asked.size(), 1);
    QCOMPARE(chooser.asked[0].title, QString("请输入要保存的文件名"));
    QVERIFY(chooser.asked[0].filter.contains("(*.xls)"));
    QVERIFY(chooser.asked[0].filter.contains("(*.xlsx)"));
    QCOMPARE(chooser.asked[0].defaultSuffix, QString("xls"));
    QVERIFY(m_boxes->seen.isEmpty());
    compare(ui<StrGrid>(w, "fg1"), path, {3}, 5);
    const QJsonArray sheet = readBack(path);
    QCOMPARE(sheet[0].toArray()[4].toObject()["v"].toString(), QString("备注"));
    QCOMPARE(sheet[3].toArray()[0].toObject()["v"].toString(), QString("汇总"));
    QCOMPARE(sheet[3].toArray()[3].toObject()["v"].toDouble(), 350.1);
}

void TestExport::incomeGrid_emptyMonth()
{
    const QString path = m_out->path() + "/empty.xls";
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    const QJsonArray sheet = readBack(path);
    QCOMPARE(sheet.size(), 2);
    QCOMPARE(sheet[1].toArray()[0].toObject()["v"].toString(), QString("汇总"));
    QCOMPARE(sheet[1].toArray()[3].toObject()["v"].toDouble(), 0.0);
    compare(ui<StrGrid>(w, "fg1"), path, {3}, 5);
}

// 10000000 is 1000 and −202500 is −20.25. Column 5's total, 10100000 − 202500 = 9897500, reads
// 989.75.
void TestExport::investmentGrid_withNegativeAndChinese()
{
    Investments::add(*m_dm, {0, "余额宝", 10000000, 10100000, QDate(2026, 11, 1), QDate(2027, 1, 1), "稳健"});
    Investments::add(*m_dm, {0, "P2P 项目", 2345000, -202500, QDate(2026, 11, 5), QDate(), ""});
    const QString path = m_out->path() + "/投资.xls";
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton15"));
    compare(ui<StrGrid>(w, "ng1"), path, {4, 5}, 7);
    const QJsonArray sheet = readBack(path);
    QCOMPARE(sheet[3].toArray()[5].toObject()["v"].toDouble(), 989.75);
}

// Writes the investment grid through the program, then writes the same visible cells again from
// their texts, and requires the two files to match byte for byte.
void TestExport::xls_amountsFromNumbers_sameBytesAsFromTheirTexts()
{
    // Amounts of every shape: decimals, negatives, the largest the program takes, beyond 2^53
    // ten-thousandths, and a total row written as text; row numbers and days, which go to the
    // file as their characters without a string made for them.
    const QList<qint64> amounts = {
        1, 12345, -202500,  999999999999999, 9007199254740993, -9999999999999999, 10000000000000000,
        3, 70000, 123456789};
    // −amounts[i] / 3 uses integer division, truncated toward zero; for example −12345 / 3 is
    // −4115. Days run from 1 November, and every second entry has a remark.
    for (int i = 0; i < amounts.size(); ++i)
        Investments::add(*m_dm, {0, QString("项目%1").arg(i), amounts[i], -amounts[i] / 3, QDate(2026, 11, 1 + i),
                                 QDate(2027, 1, 1), i % 2 ? "备注" : ""});
    const QString path = m_out->path() + "/投资.xls";
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton15"));
    // The same grid written from the texts it shows, as a user reads them.
    auto* grid = ui<StrGrid>(w, "ng1");
    QList<QList<XlsCell>> rows;
    QList<int> widths;
    QList<int> shown;
    for (int c = 0; c < grid->colCount(); ++c)
        if (!grid->colHidden(c)) {
            shown << c;
            widths << grid->columnWidth(c);
        }
    for (int r = 0; r < grid->rowCountAll(); ++r) {
        QList<XlsCell> row;
        for (int c : shown)
            row << XlsCell{grid->cell(c, r), r > 0 && (c == 4 || c == 5)};
        rows << row;
    }
    const QString fromTexts = m_out->path() + "/from-texts.xls";
    XlsWriter::write(fromTexts, rows, widths);
    QFile a(path);
    QFile b(fromTexts);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Larger than 4096 bytes, so the comparison covers real content.
    QVERIFY(a.size() > 4096);
    QCOMPARE(a.readAll(), b.readAll());
}

// A name typed without a suffix gets .xls. The existing 100000-byte file is replaced by the
// shorter export, and no file is made under the bare name.
void TestExport::nameWithoutExtension_getsXls_existingFileReplaced()
{
    const QString base = m_out->path() + "/本月收入";
    QFile old(base + ".xls");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    ChooserAnswer chooser(base);
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    QVERIFY(!QFileInfo::exists(base));
    QVERIFY(QFileInfo(base + ".xls").size() < 100000);
    compare(ui<StrGrid>(w, "fg1"), base + ".xls", {3}, 5);
}

// With the .xlsx filter chosen, the bare name gets .xlsx, with one sheet named Sheet1.
void TestExport::nameWithoutExtension_xlsxChosen_writesXlsx()
{
    const QString base = m_out->path() + "/本月收入";
    ChooserAnswer chooser(base);
    chooser.filter = "Excel 工作簿 (*.xlsx)";
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    QVERIFY(!QFileInfo::exists(base));
    QVERIFY(!QFileInfo::exists(base + ".xls"));
    QVERIFY(QFileInfo::exists(base + ".xlsx"));
    QCOMPARE(sheetNames(base + ".xlsx"), QStringList{"Sheet1"});
    QCOMPARE(readSheets(base + ".xlsx").size(), 1);
}

// The chooser opens in the folder of the last export, across both pages, and a cancelled export
// keeps that folder.
void TestExport::chooser_opensWhereTheLastExportWent()
{
    QDir(m_out->path()).mkdir("第二个文件夹");
    const QString first = m_out->path() + "/第二个文件夹/收入.xls";
    ChooserAnswer chooser(first);
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    chooser.answer = m_out->path() + "/投资.xls";
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton15"));
    chooser.answer.clear();
    userClick(ui<QToolButton>(w, "SpeedButton15"));
    QCOMPARE(chooser.asked.size(), 3);
    // The folder is given without a trailing slash.
    QCOMPARE(chooser.asked[1].folder, m_out->path() + "/第二个文件夹");
    QCOMPARE(chooser.asked[2].folder, m_out->path());
}

// Both exports are cancelled in the chooser: no file and no box.
void TestExport::cancel_writesAndShowsNothing()
{
    ChooserAnswer chooser{QString()};
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton15"));
    QCOMPARE(chooser.asked.size(), 2);
    QVERIFY(m_boxes->seen.isEmpty());
    QVERIFY(QDir(m_out->path()).isEmpty());
}

// For each format, a folder that does not exist and a folder standing at the file's place. Each
// attempt must show one critical box that says the file cannot be written.
void TestExport::writeFailure_reachesErrorReportAndLeavesNothing()
{
    TForm1 w;
    userClick(w.ToolButton4);
    for (const QString& path : {m_out->path() + "/no/such/folder/a.xls", m_out->path() + "/taken.xls",
                                m_out->path() + "/no/such/folder/a.xlsx", m_out->path() + "/taken.xlsx"}) {
        // Made again on every pass; after the first pass mkdir fails, harmlessly, because the
        // folders are there.
        QDir(m_out->path()).mkdir("taken.xls"); // a folder in the way of the file
        QDir(m_out->path()).mkdir("taken.xlsx");
        ChooserAnswer chooser(path);
        m_boxes->seen.clear();
        userClick(ui<QToolButton>(w, "SpeedButton7"));
        QCOMPARE(m_boxes->seen.size(), 1);
        QCOMPARE(m_boxes->seen[0].icon, QMessageBox::Critical);
        QVERIFY2(m_boxes->seen[0].text.contains("无法写入文件"), qPrintable(m_boxes->seen[0].text));
    }
    // Nothing half-written: only the folder that was in the way is there.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"taken.xls", "taken.xlsx"}));
    QVERIFY(QFileInfo(m_out->path() + "/taken.xls").isDir());
}

// 10000 entries spread over 1 to 13 December, all in the month shown. The grid has a header, 10000
// rows and the total, which makes 10002.
void TestExport::tenThousandRows()
{
    {
        DbSession db(*m_dm);
        db->transaction([&] {
            for (int i = 0; i < 10000; ++i)
                db->insert("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, ?)",
                           {QString("来源%1").arg(i % 7), qint64(i) * 1234 + 1,
                            QString("2026-12-%1").arg(1 + i % 13, 2, 10, QChar('0')),
                            i % 3 ? QString() : QString("第%1笔").arg(i)});
        });
    }
    const QString path = m_out->path() + "/big.xls";
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton4);
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 10002);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    QVERIFY(m_boxes->seen.isEmpty());
    compare(ui<StrGrid>(w, "fg1"), path, {3}, 5);
}

void TestExport::calculator_startsFirstFoundOrNothing()
{
    QTemporaryDir bin;
    const QString marker = bin.path() + "/started";
    QFile script(bin.path() + "/galculator");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(marker).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");

    // PATH holds only the temporary folder, so no other calculator can be found.
    qputenv("PATH", bin.path().toLocal8Bit());
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton8"));
    // QTRY, because the script runs as a separate process and may write its file a little later.
    QTRY_VERIFY(QFileInfo::exists(marker));
    QFile::remove(marker);
    userClick(w.ToolButton1);
    userClick(ui<QToolButton>(w, "SpeedButton16"));
    QTRY_VERIFY(QFileInfo::exists(marker));
    QFile::remove(marker);

    // With the script gone, neither button finds a calculator: nothing starts and no box is shown.
    QFile::remove(bin.path() + "/galculator");
    userClick(ui<QToolButton>(w, "SpeedButton16"));
    // Back to the income page, where its 计算器 is.
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton8"));
    qputenv("PATH", oldPath);
    // Gives any process that was started time to write the marker.
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(marker));
    QVERIFY(m_boxes->seen.isEmpty());
}

void TestExport::longTables_goOnOverFurtherSheets_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("perSheet");
    QTest::newRow(".xls") << "xls" << XlsWriter::kMaxRows;
    // The .xlsx row uses 1000 rows a sheet, passed to XlsxWriter::write, instead of the format's
    // own limit.
    QTest::newRow(".xlsx") << "xlsx" << 1000; // the same code, with short sheets so the test stays quick
}

void TestExport::longTables_goOnOverFurtherSheets()
{
    QFETCH(QString, suffix);
    QFETCH(int, perSheet);
    // 70000 rows for .xls, enough to need more than one sheet of kMaxRows rows.
    const int dataRows = suffix == "xls" ? 70000 : 2500;
    QList<QList<XlsCell>> rows{{{"序号"}, {"收入金额"}, {"备注"}}};
    for (int i = 1; i <= dataRows; ++i)
        rows << QList<XlsCell>{{QString::number(i)}, {QString::number(i) + ".5", true}, {i % 2 ? "单" : ""}};
    const QString path = m_out->path() + "/long." + suffix;
    if (suffix == "xls") {
        XlsWriter::write(path, rows, {40, 80, 80});
        // Written to the file as it is made, in pieces and with its tables and header put in last:
        // the same bytes as the workbook made whole in memory.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.size() > 2 * 1024 * 1024);
        // The file written as it is made must equal the workbook built whole by build().
        QVERIFY(written.readAll() == XlsWriter::build(rows, {40, 80, 80}, "Sheet1"));
    } else {
        XlsxWriter::write(path, rows, {40, 80, 80}, "Sheet1", perSheet);
    }
    const QJsonArray sheets = readSheets(path);
    // Each sheet repeats the header, so it holds perSheet − 1 data rows. For .xlsx, 999 rows a
    // sheet and 2500 rows make (2500 + 998) / 999 = 3 sheets.
    const int per = perSheet - 1;
    QCOMPARE(sheets.size(), (dataRows + per - 1) / per);
    int seen = 0;
    for (const QJsonValue& sheet : sheets) {
        const QJsonArray rowsOfSheet = sheet.toArray();
        QCOMPARE(rowsOfSheet[0].toArray()[1].toObject()["v"].toString(), QString("收入金额"));
        for (int r = 1; r < rowsOfSheet.size(); ++r) {
            ++seen;
            const QJsonArray row = rowsOfSheet[r].toArray();
            // The numbering continues across sheets: no row is lost or repeated at a sheet's end.
            QCOMPARE(row[0].toObject()["v"].toString(), QString::number(seen));
            QCOMPARE(row[1].toObject()["t"].toString(), QString("n"));
            QCOMPARE(row[1].toObject()["v"].toDouble(), seen + 0.5);
        }
    }
    QCOMPARE(seen, dataRows);
    // The further sheets are named on from the first: Sheet1, Sheet2, … (not Sheet12).
    QStringList expected;
    for (int s = 1; s <= sheets.size(); ++s)
        expected << QString("Sheet%1").arg(s);
    QCOMPARE(sheetNames(path), expected);
}

void TestExport::longText_cutOnACharacter_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("limit");
    QTest::newRow(".xls") << "xls" << XlsWriter::kMaxText;
    QTest::newRow(".xlsx") << "xlsx" << XlsxWriter::kMaxText;
}

void TestExport::longText_cutOnACharacter()
{
    QFETCH(QString, suffix);
    QFETCH(int, limit);
    // An emoji (a surrogate pair) right where the cut falls.
    const QString note = QString(limit - 1, QChar(0x4e2d)) + QString::fromUcs4(U"😀") + "尾";
    const QList<QList<XlsCell>> rows{{{"备注"}}, {{note}}};
    const QString path = m_out->path() + "/note." + suffix;
    if (suffix == "xls")
        XlsWriter::write(path, rows, {});
    else
        XlsxWriter::write(path, rows, {});
    const QJsonArray sheets = readSheets(path);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].toArray()[1].toArray()[0].toObject()["v"].toString(), QString(limit - 1, QChar(0x4e2d)));
}

void TestExport::xlsx_fromTheIncomeGrid_sameCells()
{
    Ledger::add(*m_dm, {0, "威客任务", 3500000, QDate(2026, 12, 1), "海报"});
    Ledger::add(*m_dm, {0, "问卷", 1000, QDate(2026, 12, 2), ""});
    const QString path = m_out->path() + "/收入.xlsx";
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton4);
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    QVERIFY(m_boxes->seen.isEmpty());
    const QJsonArray rows = readSheets(path)[0].toArray();
    QCOMPARE(rows.size(), 4); // header, two entries, the total
    QCOMPARE(rows[0].toArray()[2].toObject()["v"].toString(), QString("收入来源"));
    QCOMPARE(rows[1].toArray()[2].toObject()["v"].toString(), QString("威客任务"));
    QCOMPARE(rows[1].toArray()[3].toObject()["t"].toString(), QString("n"));
    QCOMPARE(rows[1].toArray()[3].toObject()["v"].toDouble(), 350.0);
    QCOMPARE(rows[3].toArray()[0].toObject()["v"].toString(), QString("汇总"));
    QCOMPARE(rows[3].toArray()[3].toObject()["v"].toDouble(), 350.1);
    // Five columns read back, though the grid has one more column, hidden.
    QCOMPARE(rows[0].toArray().size(), 5); // the hidden key column is left out
    // No hidden temporary file with ".quillet-" in its name is left beside the export.
    QVERIFY(QDir(m_out->path()).entryList(QDir::Hidden | QDir::Files).filter(".quillet-").isEmpty());
}

namespace {
// count entries on one day of the month shown, each of its own amount, in one transaction.
void addEntries(Tdm& dm, int count)
{
    // All on 2 December, in the month shown, with amounts i × 10000 + 5, all in one transaction.
    DbSession db(dm);
    db->transaction([&] {
        for (int i = 0; i < count; ++i)
            db->insert("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, ?)",
                       {QString("来源%1").arg(i % 7), qint64(i) * 10000 + 5, QString("2026-12-02"), QString()});
    });
}
} // namespace

void TestExport::largeExport_offTheWindowThread_cancelWritesNothing()
{
    // 25000 entries, so the export runs long enough for its progress window to show.
    addEntries(*m_dm, 25000);
    const QString path = m_out->path() + "/large.xlsx";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file the user keeps");
    old.close();
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton4);
    QCOMPARE(ui<StrGrid>(w, "fg1")->rowCountAll(), 25002);

    // Cancelled from its progress window: the older file stays as it was, nothing is left beside it.
    bool pressed = false;
    // Fires only once the event loop runs while the export is under way, and clicks the progress
    // window's button. pressed shows that the window was there to click.
    QTimer::singleShot(0, [&] {
        if (auto* button = LongTask::progress() ? LongTask::progress()->findChild<QPushButton*>() : nullptr) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            pressed = true;
        }
    });
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    QVERIFY(pressed);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("an older file the user keeps"));
    old.close();
    // Only the older file is there: the cancelled export left no temporary file.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"large.xlsx"});

    // Let run: every row, while the window kept answering.
    bool answered = false;
    // Can fire only if events were handled while the export ran, which shows the window kept
    // answering.
    QTimer::singleShot(0, [&] { answered = true; });
    userClick(ui<QToolButton>(w, "SpeedButton7"));
    QVERIFY(answered);
    QVERIFY(m_boxes->seen.isEmpty());
    const QJsonArray rows = readSheets(path)[0].toArray();
    // Header, 25000 rows and the total, which makes 25002.
    QCOMPARE(rows.size(), 25002);
    QCOMPARE(rows[25001].toArray()[0].toObject()["v"].toString(), QString("汇总"));
}

// Cancelled after random delays, each export must leave either the older file unchanged or a whole
// new workbook, and never a leftover file or a box.
void TestExport::export_cancelAtRandomMoments_theOlderFileOrTheWholeNewOne()
{
    addEntries(*m_dm, 150000);
    const QString path = m_out->path() + "/trials.xlsx";
    ChooserAnswer chooser(path);
    TForm1 w;
    userClick(w.ToolButton4);
    auto* button = ui<QToolButton>(w, "SpeedButton7");
    // A whole export first, for what a finished one holds.
    QTest::mouseClick(button, Qt::LeftButton);
    // The first finished export, kept as the size that later finished ones are measured against.
    const QByteArray whole = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(whole.startsWith("PK"));
    // A fixed seed, so a run can be repeated with the same delays.
    QRandomGenerator random(1213);
    int stopped = 0;
    int furthest = 0;
    for (int trial = 0; trial < 20; ++trial) {
        {
            // Each trial starts from a small older file.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file the user keeps");
        }
        // Presses cancel after a delay of 0 to 799 ms. It reports whether it saw the progress
        // window, whether it pressed, and how far the progress went.
        CancelPresser presser(int(random.bounded(0, 800)));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(presser.sawWindow, "the export ended before its progress window showed");
        furthest = qMax(furthest, presser.furthest);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        // The older file left unchanged means the export was stopped, which requires a press.
        if (now == "an older file the user keeps") {
            ++stopped;
            QVERIFY(presser.pressed);
        } else {
            // Finished: a whole workbook, its zip directory's end at its end, as large as the first
            // but for its time stamps (whose compressed length may differ by a few bytes).
            QVERIFY(now.startsWith("PK"));
            // With no archive comment, the zip end-of-central-directory record is the last 22
            // bytes.
            QCOMPARE(now.lastIndexOf("PK\x05\x06"), now.size() - 22);
            QVERIFY2(qAbs(now.size() - whole.size()) <= 64,
                     qPrintable(QString("%1 against %2").arg(now.size()).arg(whole.size())));
        }
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"trials.xlsx"});
        QVERIFY(m_boxes->seen.isEmpty());
    }
    // At least one of the 20 trials must have been stopped, and the progress must have moved at
    // least once.
    QVERIFY(stopped > 0);
    QVERIFY2(furthest > 0, "the progress bar never moved");
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
