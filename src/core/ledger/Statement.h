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
#include <memory>
#include <optional>
#include <vector>

namespace Statement {

// The most a statement file may hold, and the longest field of a statement: a file or a field
// beyond them is not a statement (a note typed in the entry editor has no such bound).
inline constexpr qint64 kMaxFileBytes = 200LL * 1024 * 1024;
inline constexpr int kMaxField = 4000;

// The records of a statement file, kept compactly: the text of every field once, in UTF-8, and
// where each field and each record starts. A record's fields are made into texts only when asked
// for, so that a long statement costs little more than its size.
class Records
{
public:
    // What is wrong with a record as a record.
    enum Problem : quint8 { None, Unterminated, FieldTooLong, CellTooLong, TooManyFields };

    qsizetype size() const { return qsizetype(m_recs.size()); }
    bool isEmpty() const { return m_recs.empty(); }
    // The line of the file (the row of the worksheet) the record starts on, from 1.
    int line(qsizetype i) const { return int(m_recs[size_t(i)].line); }
    int width(qsizetype i) const { return int(m_recs[size_t(i)].width); }
    // A field of the record; empty when it has no such column.
    QString field(qsizetype i, int column) const;
    QStringList fields(qsizetype i) const;
    // The record at a glance: its fields joined by " | ", in one line of at most 200 characters.
    QString glance(qsizetype i) const;
    Problem problemOf(qsizetype i) const { return m_recs[size_t(i)].problem; }
    // Why the record cannot be read as one (an unterminated quote, a field too long); empty when
    // it can.
    QString problem(qsizetype i) const;

private:
    friend class RecordsBuilder;
    struct Rec
    {
        quint32 first = 0; // its first field among m_starts
        quint32 line = 0;
        quint32 width = 0;
        Problem problem = None;
    };
    QByteArray m_text;             // every field's text, one after the other
    std::vector<quint32> m_starts; // where each field starts in m_text, and where the last one ends
    std::vector<Rec> m_recs;
};

// The most fields a line of a statement is read into; the rest of a longer line is left out and
// the line said to be unreadable.
inline constexpr int kMaxFields = 1000;

// The table of a statement.
struct Table
{
    QString encoding;     // "UTF-8" or "GB18030"; for a workbook, its kind ("Excel 工作簿")
    QString sheet;        // the worksheet read, for a workbook
    QChar separator;      // ',', '\t' or ';'
    QStringList header;   // the column names; empty texts when the table has no header line
    // Every record of the file; the table is a stretch of them. Shared by the rows read from it.
    std::shared_ptr<const Records> records = std::make_shared<const Records>();
    qsizetype headerAt = -1; // the header among the records, -1 when the table has none
    qsizetype firstAt = 0;   // the table's first and last rows among the records
    qsizetype lastAt = -1;
    QString total; // the statement's own total after the table ("合计: 1,234.00"), empty when none

    // The table's rows, from its first line to its last, of any width.
    qsizetype rowCount() const;
    QStringList row(qsizetype i) const { return records->fields(firstAt + i); }
    // The line of the file a row starts on (from 1).
    int line(qsizetype i) const { return records->line(firstAt + i); }
};

// Reads a statement's bytes; raises StoreError when they are in neither encoding or hold no table.
// When cancel is given and becomes true, stops early (Ledger::Cancelled).
Table read(QByteArray bytes, const std::atomic_bool* cancel = nullptr);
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
// The order of day and month in the dates of column ("04/14/2026" is April's): day first unless a
// value says otherwise.
DayOrder guessDayOrder(const Table& table, int column);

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

// The rows of a statement as read: what the import needs of each (its kind, whether it is ticked,
// its day, amount and source) kept compactly, the rest made from the file's record when a row is
// asked for whole.
class Rows
{
public:
    qsizetype size() const { return qsizetype(m_slots.size()); }
    bool isEmpty() const { return m_slots.empty(); }
    Row at(qsizetype i) const;
    Row operator[](qsizetype i) const { return at(i); }
    Row::Kind kind(qsizetype i) const { return Row::Kind(m_slots[size_t(i)].kind); }
    bool chosen(qsizetype i) const { return m_slots[size_t(i)].chosen; }
    // Ticks or unticks a row that can be written (Income or Duplicate); other rows stay unticked.
    void setChosen(qsizetype i, bool chosen);
    qint64 amount(qsizetype i) const { return m_slots[size_t(i)].amount; }
    // Whether a skipped row is money going out (a spending word, a negative amount), not money
    // that is neither (a neutral word, no direction given).
    bool spends(qsizetype i) const
    {
        const quint8 why = m_slots[size_t(i)].reason;
        return why == SpendingWord || why == Negative;
    }
    QDate day(qsizetype i) const;
    // The source name of a row that can be written.
    const QString& source(qsizetype i) const { return m_sources[m_slots[size_t(i)].source]; }
    // The entry of a row as it would be stored.
    Entry entry(qsizetype i) const { return entryOf(m_slots[size_t(i)]); }
    // The ticked rows, in the file's order.
    std::vector<qint32> chosenRows() const;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Row;
        Row operator*() const { return m_rows->at(m_at); }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }
        bool operator!=(const const_iterator& o) const { return m_at != o.m_at; }

    private:
        friend class Rows;
        const_iterator(const Rows* rows, qsizetype at) : m_rows(rows), m_at(at) {}
        const Rows* m_rows;
        qsizetype m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend Rows interpret(const Table&, const Reading&, const std::atomic_bool*);
    friend void markStored(Rows&, const QList<Entry>&);
    // Why a row is what it is; the texts are made from the record when asked for.
    enum Reason : quint8 {
        NoReason, Header, Before, After, RecordProblem, Width, BadDate, BadAmount, NoDirection, SpendingWord,
        NeutralWord, UnknownDirection, Negative, NoSource, LongSource, SameInFile, SameInStore
    };
    struct Slot
    {
        qint64 amount = 0;
        qint32 record = 0;
        qint32 day = 0;    // the Julian day, 0 for none
        qint32 source = 0; // among m_sources
        qint32 earlier = 0; // for a duplicate in the file, the line of the row it repeats
        quint8 kind = Row::Unreadable;
        bool chosen = false;
        quint8 reason = NoReason;
    };
    Entry entryOf(const Slot& s) const;
    QString keyOf(const Slot& s) const;

    std::shared_ptr<const Records> m_records;
    Reading m_reading;
    int m_width = 0;
    QStringList m_sources{QString()};
    std::vector<Slot> m_slots;
};

// The rows of the file through reading: the lines before and after the table (Outside), then each
// row of the table: income rows chosen, a duplicate of an earlier row of the file left unchosen,
// spending and unreadable rows (a wrong number of fields, an unterminated quote, a field too long,
// a bad date or amount) with their reason. Checked as the entry editor checks (a source of at most
// 50 characters, an amount that is not negative, a date).
Rows interpret(const Table& table, const Reading& reading, const std::atomic_bool* cancel = nullptr);
// The first and last day of the rows that would be written; invalid when there are none.
QPair<QDate, QDate> daysOf(const Rows& rows);
// Marks the income rows equal to a stored entry (among stored) as duplicates, unchosen.
void markStored(Rows& rows, const QList<Entry>& stored);

} // namespace Statement
