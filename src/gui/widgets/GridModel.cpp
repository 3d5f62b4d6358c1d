/*
 * Keeps each column's cells by kind: text columns as one QString per row or, after adoptTexts, as
 * indexes into a shared TextPool; number, amount and date columns as qint64 values, with kNone for
 * an empty cell and a written map for text set over a number. Column 0 can show row numbers
 * computed on the fly. Cell colours sit in one hash keyed by column and row. Between beginFill and
 * endFill per-cell dataChanged signals are held back, and endFill sends one for the whole table.
 */
#include "gui/widgets/GridModel.h"

#include "core/util/Dates.h"
#include "core/util/Money.h"

#include <limits>

namespace {
// A number column's cell that holds no number.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

quint64 key(int col, int row)
{
    // Column in the high 32 bits and row in the low, e.g. column 2, row 5 gives
    // 0x0000000200000005; going through quint32 keeps a negative row from spilling into the column
    // bits.
    return (quint64(quint32(col)) << 32) | quint32(row);
}
} // namespace

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !inRange(index.column(), index.row()))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.column(), index.row());
    case Qt::TextAlignmentRole:
        if (m_columns[index.column()].kind == Amount)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::BackgroundRole: {
        const auto it = m_colors.constFind(key(index.column(), index.row()));
        // A cell without a colour gives an invalid QVariant, so the view keeps its default
        // background.
        return it == m_colors.constEnd() ? QVariant() : QVariant(*it);
    }
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void GridModel::setColumns(int n)
{
    beginResetModel();
    m_columns.resize(qMax(0, n));
    for (Column& c : m_columns) {
        if (!c.texts.isEmpty())
            c.texts.resize(m_rows);
        if (!c.values.isEmpty())
            c.values.resize(m_rows, kNone);
    }
    endResetModel();
}

void GridModel::setHeader(int col, const QString& text)
{
    if (col < 0 || col >= m_columns.size())
        return;
    m_columns[col].header = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

QString GridModel::header(int col) const
{
    return (col >= 0 && col < m_columns.size()) ? m_columns[col].header : QString();
}

void GridModel::setKind(int col, Kind kind)
{
    if (col < 0 || col >= m_columns.size())
        return;
    Column& c = m_columns[col];
    c.kind = kind;
    // Changing kind drops everything stored in the column, since text cells and number cells are
    // kept in different lists.
    c.texts.clear();
    c.pool = TextPool();
    c.refs.clear();
    c.values.clear();
    c.written.clear();
}

GridModel::Kind GridModel::kind(int col) const
{
    return (col >= 0 && col < m_columns.size()) ? m_columns[col].kind : Text;
}

void GridModel::setRows(int n)
{
    beginResetModel();
    m_rows = qMax(0, n);
    for (Column& c : m_columns) {
        c.texts = QList<QString>(); // made with the column's first text: a numbered column 0 has none
        c.pool = TextPool();
        c.refs = QList<qint32>();
        c.values = QList<qint64>(); // made with the column's first number, or taken whole
        c.written.clear();
    }
    // Colours and row numbering belong to the old rows and are dropped with them.
    m_colors.clear();
    m_numbered = false;
    m_lastLabel.clear();
    endResetModel();
}

// Writes a cell as ASCII into out without a terminator and returns its length, or 0 where it has
// no such form (text and amount columns, empty cells, the labelled last row); out needs 20 bytes
// for a sign and 19 digits.
int GridModel::asciiText(int col, int row, char* out) const
{
    if (!inRange(col, row))
        return 0;
    // The magnitude is taken as unsigned so the smallest qint64 negates without overflow; digits
    // come out lowest first and are reversed, e.g. -120 writes '-','1','2','0' and returns 4.
    const auto digitsOf = [out](qint64 v) {
        char reversed[20];
        int n = 0;
        quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
        do {
            reversed[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        int length = 0;
        if (v < 0)
            out[length++] = '-';
        while (n > 0)
            out[length++] = reversed[--n];
        return length;
    };
    if (col == 0 && m_numbered)
        return (!m_lastLabel.isEmpty() && row == m_rows - 1) ? 0 : digitsOf(row + 1);
    const Column& c = m_columns[col];
    const qint64 v = c.kind == Text ? kNone : valueAt(c, row);
    if (v == kNone)
        return 0;
    switch (c.kind) {
    case Date:
        // Dates are held as Julian day numbers; a date that toAscii writes always takes 10
        // characters.
        return Dates::toAscii(QDate::fromJulianDay(v), out) ? 10 : 0;
    case Number:
        return digitsOf(v);
    default:
        return 0;
    }
}

qint64 GridModel::valueAt(const Column& c, int row)
{
    return row < c.values.size() ? c.values[row] : kNone;
}

QString GridModel::textOf(const Column& c, int row) const
{
    // A pooled column reads its text through refs; rows past the end of refs are empty.
    if (!c.refs.isEmpty())
        return row < c.refs.size() ? c.pool.at(c.refs[row]) : QString();
    return row < c.texts.size() ? c.texts[row] : QString();
}

qsizetype GridModel::textLength(const Column& c, int row)
{
    if (!c.refs.isEmpty())
        return row < c.refs.size() ? c.pool.length(c.refs[row]) : 0;
    return row < c.texts.size() ? c.texts[row].size() : 0;
}

// Turns a pooled column back into one QString per row, so one cell can change without touching the
// shared pool; a column without refs is left as it is.
void GridModel::expand(Column& c, int rows)
{
    if (c.refs.isEmpty())
        return;
    c.texts = QList<QString>(rows);
    for (qsizetype r = 0; r < c.refs.size() && r < rows; ++r)
        c.texts[r] = c.pool.at(c.refs[r]);
    c.pool = TextPool();
    c.refs.clear();
}

// Takes a whole column of numbers at once, padded with kNone or cut to the row count; written
// texts are dropped as the new values replace them. Ignored for text columns.
void GridModel::adoptValues(int col, QList<qint64>&& values)
{
    if (col < 0 || col >= m_columns.size() || m_columns[col].kind == Text)
        return;
    Column& c = m_columns[col];
    c.values = std::move(values);
    c.values.resize(m_rows, kNone);
    c.written.clear();
    if (!m_filling)
        emit dataChanged(index(0, col), index(qMax(0, m_rows - 1), col));
}

void GridModel::adoptTexts(int col, TextPool texts, QList<qint32>&& refs)
{
    if (col < 0 || col >= m_columns.size() || m_columns[col].kind != Text)
        return;
    Column& c = m_columns[col];
    c.texts.clear();
    c.pool = std::move(texts);
    c.refs = std::move(refs);
    // Refs beyond the row count are cut; fewer refs leave the later rows empty.
    if (c.refs.size() > m_rows)
        c.refs.resize(m_rows);
    if (col == 0)
        m_numbered = false;
    if (!m_filling)
        emit dataChanged(index(0, col), index(qMax(0, m_rows - 1), col));
}

bool GridModel::inRange(int col, int row) const
{
    return col >= 0 && col < m_columns.size() && row >= 0 && row < m_rows;
}

QString GridModel::text(int col, int row) const
{
    if (!inRange(col, row))
        return QString();
    if (col == 0 && m_numbered)
        return (!m_lastLabel.isEmpty() && row == m_rows - 1) ? m_lastLabel : QString::number(row + 1);
    const Column& c = m_columns[col];
    if (c.kind == Text)
        return textOf(c, row);
    const qint64 v = valueAt(c, row);
    // An empty number cell shows text given to it by setText, or nothing.
    if (v == kNone)
        return c.written.value(row);
    switch (c.kind) {
    case Amount:
        return Money::toText(v);
    case Date:
        return Dates::toText(QDate::fromJulianDay(v));
    default:
        return QString::number(v);
    }
}

void GridModel::setText(int col, int row, const QString& text)
{
    if (!inRange(col, row))
        return;
    // Writing into column 0 ends the row numbering for every row, not just this one.
    if (col == 0 && m_numbered)
        m_numbered = false;
    Column& c = m_columns[col];
    if (c.kind == Text) {
        expand(c, m_rows);
        if (c.texts.size() != m_rows)
            c.texts.resize(m_rows);
        c.texts[row] = text; // shares the text it is given
    } else {
        // The text replaces any number in the cell, which value() then reports as empty.
        if (row < c.values.size())
            c.values[row] = kNone;
        c.written.insert(row, text);
    }
    changed(col, row);
}

namespace {
// Decimal digit count, at least 1: 0 gives 1, 999 gives 3.
int digits(quint64 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}
} // namespace

// Returns the texts of up to most rows sharing the greatest length, the first such row kept even
// when most is 0; numbers are measured from their digits rather than formatted row by row.
QStringList GridModel::longestTexts(int col, int most) const
{
    if (col < 0 || col >= m_columns.size())
        return {};
    const Column& c = m_columns[col];
    // The length of a cell's text, worked out from its number where it has one.
    auto length = [&c, col, this](int row) -> qsizetype {
        if (col == 0 && m_numbered)
            return text(col, row).size();
        if (c.kind == Text)
            return textLength(c, row);
        const qint64 v = valueAt(c, row);
        if (v == kNone)
            return c.written.value(row).size();
        const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
        switch (c.kind) {
        case Amount: {
            // Counts sign, whole part, point and up to four decimals with trailing zeros dropped:
            // for a scale of 10000, v = -123450 gives whole part 12 and fraction 3450 trimmed to
            // 345, so 1 + 2 + 1 + 3 = 7.
            quint64 fraction = magnitude % quint64(Money::kScale);
            int places = 0;
            if (fraction != 0) {
                places = 4;
                while (fraction % 10 == 0) {
                    fraction /= 10;
                    --places;
                }
            }
            return (v < 0) + digits(magnitude / quint64(Money::kScale)) + (places ? 1 + places : 0);
        }
        case Date:
            return 10;
        default:
            return (v < 0) + digits(magnitude);
        }
    };
    // Starting at -1 makes row 0 the first longest, so a table with any rows yields at least one
    // text.
    qsizetype longest = -1;
    QList<int> rows;
    for (int r = 0; r < m_rows; ++r) {
        const qsizetype n = length(r);
        if (n > longest) {
            longest = n;
            rows = {r};
        } else if (n == longest && rows.size() < most) {
            rows << r;
        }
    }
    QStringList out;
    for (int r : rows)
        out << text(col, r);
    return out;
}

void GridModel::setValue(int col, int row, qint64 value)
{
    if (!inRange(col, row) || m_columns[col].kind == Text)
        return;
    Column& c = m_columns[col];
    // A values list never made, or made shorter, is padded with kNone before the write.
    if (c.values.size() != m_rows)
        c.values.resize(m_rows, kNone);
    c.values[row] = value;
    c.written.remove(row);
    changed(col, row);
}

std::optional<qint64> GridModel::value(int col, int row) const
{
    if (!inRange(col, row) || m_columns[col].kind == Text || valueAt(m_columns[col], row) == kNone)
        return std::nullopt;
    return m_columns[col].values[row];
}

void GridModel::setColor(int col, int row, const QColor& color)
{
    if (!inRange(col, row))
        return;
    m_colors.insert(key(col, row), color);
    changed(col, row);
}

QColor GridModel::color(int col, int row) const
{
    return m_colors.value(key(col, row));
}

void GridModel::numberRows(const QString& label)
{
    m_numbered = true;
    m_lastLabel = label;
    if (m_rows > 0 && !m_filling)
        emit dataChanged(index(0, 0), index(m_rows - 1, 0));
}

void GridModel::beginFill()
{
    m_filling = true;
}

void GridModel::endFill()
{
    m_filling = false;
    // One signal for the whole table stands in for the per-cell ones held back while filling.
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void GridModel::changed(int col, int row)
{
    if (!m_filling)
        emit dataChanged(index(row, col), index(row, col));
}
