/*
 * A QTableWidget that presents its header as row 0, so screens count data rows from 1; each row
 * argument is shifted down by one onto the widget's own rows. A second QTableView over the left
 * edge shares the model and selection but shows only column 0. placeFrozenColumn keeps it in place
 * on resize and on column-0 width changes, and vertical scrolling is tied both ways. Amount cells
 * keep their exact scaled integer under a private role beside the text, so totals add integers;
 * writing text clears that value.
 */
#include "ui/common/StrGrid.h"

#include "util/Money.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace {
// The role that keeps a cell's exact amount.
constexpr int kAmountRole = Qt::UserRole + 1;
// Room around a cell's text: the grid's padding and lines.
constexpr int kCellPadding = 14;
} // namespace

StrGrid::StrGrid(QWidget* parent)
    : QTableWidget(parent)
    , m_frozen(new QTableView(this))
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes on to the next control instead of walking the cells.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    // The last column takes whatever width the window has to spare.
    horizontalHeader()->setStretchLastSection(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(false);

    // Column 0 in a view of its own over the grid, sharing its rows and selection, so that it stays
    // in place when the grid scrolls sideways.
    m_frozen->setObjectName(QStringLiteral("frozenColumn"));
    m_frozen->setModel(model());
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->setVisible(false);
    m_frozen->verticalHeader()->setDefaultSectionSize(20);
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    m_frozen->setFrameShape(QFrame::NoFrame);
    // The grid's viewport goes underneath, so the frozen view draws column 0 on top of it.
    viewport()->stackUnder(m_frozen);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (col == 0) {
            m_frozen->setColumnWidth(0, size);
            placeFrozenColumn();
        }
    });
    // Scrolling is tied in both directions. setValue with an unchanged value emits nothing, so the
    // pair settles instead of looping.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Clicks on the frozen view are re-emitted as the grid's own cell signals, so screens listen
    // to the grid alone.
    connect(m_frozen, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(index.row(), index.column()); });
    connect(m_frozen, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
}

StrGrid::StrGrid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
    : StrGrid(parent)
{
    setObjectName(QLatin1String(name));
    setColCount(int(headers.size()));
    // Two rows here means the header plus one empty data row.
    setRowCountAll(2);
    for (int c = 0; c < headers.size(); ++c) {
        setCell(c, 0, headers[c]);
        // widths.value gives 64 for any column past the end of widths.
        setColWidth(c, widths.value(c, 64));
    }
}

void StrGrid::setColCount(int n)
{
    setColumnCount(n);
    // The frozen view hides every column but 0, and this is redone each time the count changes.
    m_setWidths.resize(n);
    for (int c = 1; c < n; ++c)
        m_frozen->setColumnHidden(c, true);
    placeFrozenColumn();
}

void StrGrid::setRowCountAll(int n)
{
    // n counts the header, which is not a widget row: n=3 gives 2 widget rows, and n of 0 or 1
    // gives none.
    setRowCount(qMax(0, n - 1));
}

QString StrGrid::cell(int col, int row) const
{
    if (col < 0 || col >= columnCount())
        return QString();
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* it = item(row - 1, col);
    return it ? it->text() : QString();
}

void StrGrid::setCell(int col, int row, const QString& text)
{
    // row may equal rowCount() because screen rows are one higher; with 3 widget rows, screen row
    // 3 maps to widget row 2. Writes out of range are dropped.
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return;
    if (row == 0) {
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    QTableWidgetItem* it = item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem;
        // Right alignment is set only when an item is first made, so items made before
        // setAmountColumn keep their alignment.
        if (m_amountColumns.contains(col))
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row - 1, col, it);
    }
    it->setText(text);
    // New text clears any stored exact amount, so amount() gives nothing until setAmount runs
    // again.
    it->setData(kAmountRole, QVariant());
}

void StrGrid::setCellColor(int col, int row, const QColor& color)
{
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount())
        return;
    // A cell that was never written gets an empty item first, so the colour has somewhere to live.
    if (!item(row - 1, col))
        setCell(col, row, QString());
    item(row - 1, col)->setBackground(color);
}

QColor StrGrid::cellColor(int col, int row) const
{
    // The header row and unwritten cells give an invalid QColor.
    const QTableWidgetItem* it = (row >= 1) ? item(row - 1, col) : nullptr;
    return it ? it->background().color() : QColor();
}

void StrGrid::setColWidth(int col, int width)
{
    // The width is remembered as a floor for fitColumn. Columns past the recorded count still get
    // the width but are not remembered.
    if (col >= 0 && col < m_setWidths.size())
        m_setWidths[col] = width;
    setColumnWidth(col, width);
}

void StrGrid::setColHidden(int col, bool hidden)
{
    setColumnHidden(col, hidden);
}

void StrGrid::setAmountColumn(int col)
{
    if (!m_amountColumns.contains(col))
        m_amountColumns << col;
}

void StrGrid::setAmount(int col, int row, qint64 scaled)
{
    // setCell clears the amount role, so the exact value is stored after the text.
    setCell(col, row, Money::toText(scaled));
    if (QTableWidgetItem* it = (row >= 1 && row <= rowCount()) ? item(row - 1, col) : nullptr)
        it->setData(kAmountRole, scaled);
}

std::optional<qint64> StrGrid::amount(int col, int row) const
{
    const QTableWidgetItem* it = (row >= 1) ? item(row - 1, col) : nullptr;
    const QVariant v = it ? it->data(kAmountRole) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

void StrGrid::fitColumn(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    const QFontMetrics header(horizontalHeader()->font());
    // The width is the widest of the header and data texts plus padding, but never below the last
    // setColWidth value. For example, texts of 40 and 90 pixels with a set width of 64 give 104.
    int width = header.horizontalAdvance(cell(col, 0)) + kCellPadding;
    const QFontMetrics cells(font());
    for (int r = 0; r < rowCount(); ++r)
        if (const QTableWidgetItem* it = item(r, col))
            width = qMax(width, cells.horizontalAdvance(it->text()) + kCellPadding);
    setColumnWidth(col, qMax(width, m_setWidths.value(col)));
}

int StrGrid::currentDataRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return 0;
    // Under single selection, the first range is the chosen row, and its widget row plus one is
    // the screen row.
    return ranges.constFirst().topRow() + 1;
}

QString StrGrid::currentCell(int col) const
{
    const int row = currentDataRow();
    return row > 0 ? cell(col, row) : QString();
}

void StrGrid::selectDataRow(int row)
{
    if (row < 1 || row > rowCount())
        return;
    selectRow(row - 1);
}

void StrGrid::numberRows(const QString& lastRowLabel)
{
    // Numbering starts at screen row 1, so the header is never overwritten.
    for (int r = 1; r < rowCountAll(); ++r)
        setCell(0, r, QString::number(r));
    // The row count check makes sure a data row exists, so the label never replaces the header.
    if (!lastRowLabel.isEmpty() && rowCountAll() > 1)
        setCell(0, rowCountAll() - 1, lastRowLabel);
}

void StrGrid::clearData()
{
    // Only the rows go; the column count, headers and remembered widths are kept.
    setRowCount(0);
}

void StrGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    placeFrozenColumn();
}

QModelIndex StrGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableWidget::moveCursor(cursorAction, modifiers);
    // Moving left, a cell hidden under the fixed column is scrolled out from under it.
    if (cursorAction == MoveLeft && current.column() > 0 &&
        visualRect(current).topLeft().x() < m_frozen->columnWidth(0)) {
        const int offset = visualRect(current).topLeft().x() - m_frozen->columnWidth(0);
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + offset);
    }
    return current;
}

void StrGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Column 0 is always shown by the frozen view, so scrolling to it is skipped to keep the grid
    // from moving sideways.
    if (index.column() > 0)
        QTableWidget::scrollTo(index, hint);
}

void StrGrid::placeFrozenColumn()
{
    m_frozen->setColumnWidth(0, columnWidth(0));
    // The frozen view sits inside the frame at column 0's width and is tall enough to cover both
    // the header and the viewport.
    m_frozen->setGeometry(frameWidth(), frameWidth(), columnWidth(0),
                          viewport()->height() + horizontalHeader()->height());
}
