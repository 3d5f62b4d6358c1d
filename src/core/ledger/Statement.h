#pragma once
// A statement file (CSV or tab-separated text, or a workbook: see Sheets.h) from a site or a payment
// service, read into income
// entries: its encoding (UTF-8 with or without a byte-order mark, GB18030) and separator (comma,
// tab, semicolon) found, quoted fields read as RFC 4180 has them, the table found among the lines
// of account information before it and the totals after it, its columns guessed from their header
// words and values, and each row read into an entry or skipped with the reason.
#include "core/ledger/Ledger.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace Statement {

// The most a statement file may hold, and the longest field of a statement: a file or a field
// beyond them is not a statement (a note typed in the entry editor has no such bound).
inline constexpr qint64 kMaxFileBytes = 200LL * 1024 * 1024;
inline constexpr int kMaxField = 4000;

// The table of a statement.
struct Table
{
    QString encoding;        // "UTF-8" or "GB18030"; for a workbook, its kind ("Excel 工作簿")
    QString sheet;           // the worksheet read, for a workbook
    QChar separator;         // ',', '\t' or ';'
    QStringList header;      // the column names; empty texts when the table has no header line
    QList<QStringList> rows; // the records from the table's first line to its last, of any width
    QList<int> lines;        // the line of the file each row starts on (from 1)
    QStringList problems;    // for each row, why it cannot be read as a record (empty: it can)

    // Every record of the file, with the line it starts on and what is wrong with it as a record
    // (an unterminated quote, a field too long); the table is a stretch of them.
    QList<QStringList> records;
    QList<int> recordLines;
    QStringList recordProblems;
    qsizetype headerAt = -1; // the header among the records, -1 when the table has none
    qsizetype firstAt = 0;   // the table's first and last rows among the records
    qsizetype lastAt = -1;
    QString total; // the statement's own total after the table ("合计: 1,234.00"), empty when none
};

// Reads a statement's bytes; raises StoreError when they are in neither encoding or hold no table.
// When cancel is given and becomes true, stops early (Ledger::Cancelled).
Table read(const QByteArray& bytes, const std::atomic_bool* cancel = nullptr);
// Reads the statement file at path: only a regular file (no pipe, device or folder, opened without
// waiting), of at most kMaxFileBytes; raises StoreError saying why not.
Table readFile(const QString& path, const std::atomic_bool* cancel = nullptr);
// Moves the table's bounds to the records from the file's line firstLine to its line lastLine; the
// header stays where it was when it lies before them.
void setBounds(Table& table, int firstLine, int lastLine);

// The fields of an entry in a table's columns (-1: none). direction: a column telling which way the
// money went (收/支, 收入/支出, credit/debit).
struct Columns
{
    int date = -1;
    int amount = -1;
    int source = -1;
    int note = -1;
    int direction = -1;
};
// The columns guessed from the header words (日期/时间/金额/收入/来源/备注/说明 and their English
// forms) and from the values of the first rows.
Columns guess(const Table& table);

// How a date with the year last (13.12.2026, 12/13/2026) is read.
enum class DayOrder { DayFirst, MonthFirst };
// How an amount's digits are written: a point before the decimals and commas (or spaces) between the
// thousands (1,234.56), or a comma before the decimals and points (or spaces) between the thousands
// (1.234,56).
enum class NumberForm { PointDecimals, CommaDecimals };
// The form most values of a column are written in; PointDecimals when they do not tell.
NumberForm guessNumberForm(const Table& table, int column);

// A date in the usual forms (2026-12-13, 2026/12/13, 2026年12月13日, 20261213, 13.12.2026), with
// or without a time after it; invalid when it is none of them.
QDate parseDate(const QString& text, DayOrder order = DayOrder::DayFirst);
// An amount in ten-thousandths, written in form, with thousands separators, currency signs and
// words (¥, ￥, $, 元, RMB, CNY, USD), a minus sign before or after it or parentheses; empty when it
// is none.
std::optional<qint64> parseAmount(const QString& text, NumberForm form = NumberForm::PointDecimals);
// Whether a field holds nothing: empty, or one of the marks statements put in an empty cell
// ("/", "-", "—").
bool isBlank(const QString& text);

// A row of the table as the import sees it.
struct Row
{
    enum Kind { Income, Duplicate, Spending, Unreadable, Outside };
    int line = 0;
    Kind kind = Unreadable;
    Entry entry;    // as it would be stored (Income and Duplicate)
    QString reason; // why it is skipped, or a duplicate
    bool chosen = false;
    QString dateText; // the date and the amount as the file has them, for a row that is skipped
    QString amountText;
};
// How a table's rows are read.
struct Reading
{
    Columns columns;
    DayOrder order = DayOrder::DayFirst;
    NumberForm form = NumberForm::PointDecimals;
    QString source; // the source of every row when no column holds one
};
// The rows of the file through reading: the lines before and after the table (Outside), then each
// row of the table: income rows chosen, a duplicate of an earlier row of the file left unchosen,
// spending and unreadable rows (a wrong number of fields, an unterminated quote, a field too long,
// a bad date or amount) with their reason. Checked as the entry editor checks (a source of at most
// 50 characters, an amount that is not negative, a date).
QList<Row> interpret(const Table& table, const Reading& reading, const std::atomic_bool* cancel = nullptr);
// The first and last day of the rows that would be written; invalid when there are none.
QPair<QDate, QDate> daysOf(const QList<Row>& rows);
// Marks the income rows equal to a stored entry (among stored) as duplicates, unchosen.
void markStored(QList<Row>& rows, const QList<Entry>& stored);

} // namespace Statement
