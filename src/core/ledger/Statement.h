#pragma once
// A statement file (CSV or tab-separated text) from a site or a payment service, read into income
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

// The table of a statement.
struct Table
{
    QString encoding;        // "UTF-8" or "GB18030"
    QChar separator;         // ',', '\t' or ';'
    QStringList header;      // the column names; empty texts when the table has no header line
    QList<QStringList> rows; // the rows under the header, each as wide as the header
    QList<int> lines;        // the line of the file each row starts on (from 1)
};

// Reads a statement's bytes; raises StoreError when they are in neither encoding or hold no table.
// When cancel is given and becomes true, stops early (Ledger::Cancelled).
Table read(const QByteArray& bytes, const std::atomic_bool* cancel = nullptr);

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

// A date in the usual forms (2026-12-13, 2026/12/13, 2026年12月13日, 20261213, 13.12.2026), with
// or without a time after it; invalid when it is none of them.
QDate parseDate(const QString& text, DayOrder order = DayOrder::DayFirst);
// An amount in ten-thousandths, with thousands separators, currency signs (¥, ￥, $, 元), a minus
// sign or parentheses; empty when it is none.
std::optional<qint64> parseAmount(const QString& text);

// A row of the table as the import sees it.
struct Row
{
    enum Kind { Income, Duplicate, Spending, Unreadable };
    int line = 0;
    Kind kind = Unreadable;
    Entry entry;    // as it would be stored (Income and Duplicate)
    QString reason; // why it is skipped, or a duplicate
    bool chosen = false;
    QString dateText; // the date and the amount as the file has them, for a row that is skipped
    QString amountText;
};
// The rows of table read through columns: income rows chosen; a duplicate of a stored entry (among
// stored, entries of the same dates and later) or of an earlier row of the file left unchosen;
// spending and unreadable rows with their reason. source: the source of every row when no column
// holds one. Checked as the entry editor checks (a source of at most 50 characters, an amount
// that is not negative, a date).
QList<Row> interpret(const Table& table, const Columns& columns, DayOrder order, const QString& source,
                     const QList<Entry>& stored, const std::atomic_bool* cancel = nullptr);

} // namespace Statement
