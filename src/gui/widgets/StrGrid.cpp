/*
 * Maps the screens' row numbers onto GridModel rows, screen row r being model row r - 1 and row 0
 * the model's header. A second QTableView, m_frozen, shares the model and selection model and is
 * laid over column 0. placeFrozenColumn sizes it after every change to column 0's width, the
 * column count or the grid's size. The scroll bars follow each other both ways. moveCursor and
 * scrollTo keep the cursor's cell out from under that fixed column.
 */
#include "gui/widgets/StrGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace {
// Room around a cell's text: the grid's padding and lines.
constexpr int kCellPadding = 14;
} // namespace

StrGrid::StrGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new GridModel(this))
    , m_frozen(new QTableView(this))
{
    setModel(m_model);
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
    // Sharing the selection model makes a row chosen in either view chosen in both; currentDataRow
    // reads that shared selection.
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
    // Puts the grid's viewport beneath the frozen view, so the fixed column is drawn over the
    // scrolled cells.
    viewport()->stackUnder(m_frozen);

    // Only column 0's width matters to the frozen view: it is copied across and the view
    // re-placed, so the two stay the same width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (col == 0) {
            m_frozen->setColumnWidth(0, size);
            placeFrozenColumn();
        }
    });
    // Each bar sets the other; QAbstractSlider emits valueChanged only when the value changes, so
    // the pair settles after one round.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // A click in either view gives the same signals, carrying model rows (data rows from 0), not
    // screen rows.
    for (QTableView* view : {static_cast<QTableView*>(this), m_frozen}) {
        connect(view, &QTableView::doubleClicked, this,
                [this](const QModelIndex& index) { emit cellDoubleClicked(index.row(), index.column()); });
        connect(view, &QTableView::clicked, this,
                [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
    }
}

StrGrid::StrGrid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
    : StrGrid(parent)
{
    setObjectName(QLatin1String(name));
    setColCount(int(headers.size()));
    // Two rows in screen terms: the header row plus one blank data row.
    setRowCountAll(2);
    for (int c = 0; c < headers.size(); ++c) {
        setCell(c, 0, headers[c]);
        setColWidth(c, widths.value(c, 64));
    }
}

void StrGrid::setColCount(int n)
{
    m_model->setColumns(n);
    m_setWidths.resize(n);
    // Every column but 0 is hidden in the frozen view; this is redone on each call, so columns
    // added later are hidden too.
    for (int c = 1; c < n; ++c)
        m_frozen->setColumnHidden(c, true);
    placeFrozenColumn();
}

void StrGrid::setRowCountAll(int n)
{
    // n counts the header row, so the model gets n - 1 rows; for example 5 gives 4 data rows, and
    // 0 or 1 gives none.
    m_model->setRows(qMax(0, n - 1));
}

QString StrGrid::cell(int col, int row) const
{
    return row == 0 ? m_model->header(col) : m_model->text(col, row - 1);
}

void StrGrid::setCell(int col, int row, const QString& text)
{
    if (row == 0)
        m_model->setHeader(col, text);
    else
        m_model->setText(col, row - 1, text);
}

void StrGrid::setCellColor(int col, int row, const QColor& color)
{
    m_model->setColor(col, row - 1, color);
}

QColor StrGrid::cellColor(int col, int row) const
{
    // The header row has no colour of its own, so it gives an invalid QColor.
    return row >= 1 ? m_model->color(col, row - 1) : QColor();
}

void StrGrid::setColWidth(int col, int width)
{
    // Remembered only for columns that exist; fitColumn never narrows a column below this width.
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
    m_model->setKind(col, GridModel::Amount);
}

void StrGrid::setDateColumn(int col)
{
    m_model->setKind(col, GridModel::Date);
}

void StrGrid::setNumberColumn(int col)
{
    m_model->setKind(col, GridModel::Number);
}

void StrGrid::setAmount(int col, int row, qint64 scaled)
{
    m_model->setValue(col, row - 1, scaled);
}

void StrGrid::setDate(int col, int row, const QDate& day)
{
    // A day is kept in the model as its Julian day number.
    m_model->setValue(col, row - 1, day.toJulianDay());
}

void StrGrid::setNumber(int col, int row, qint64 number)
{
    m_model->setValue(col, row - 1, number);
}

std::optional<qint64> StrGrid::amount(int col, int row) const
{
    // Gives nothing for a column not marked as amounts, whatever its cells hold.
    if (m_model->kind(col) != GridModel::Amount)
        return std::nullopt;
    return m_model->value(col, row - 1);
}

void StrGrid::fitColumn(int col)
{
    if (col < 0 || col >= colCount())
        return;
    const QFontMetrics header(horizontalHeader()->font());
    // Starts from the header text's width plus padding, in the header's own font.
    int width = header.horizontalAdvance(cell(col, 0)) + kCellPadding;
    // The longest text is the widest: digits are alike in width, so only the longest are measured.
    const QStringList widest = m_model->longestTexts(col, 16);
    const QFontMetrics cells(font());
    for (const QString& text : widest)
        width = qMax(width, cells.horizontalAdvance(text) + kCellPadding);
    // For example: header 40 px gives 54, the widest cell 90 px gives 104, and a set width of 80
    // leaves 104.
    setColumnWidth(col, qMax(width, m_setWidths.value(col)));
}

int StrGrid::currentDataRow() const
{
    // The view allows a single selected row, so the first selected row is the only one; its model
    // row plus 1 gives the screen row.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty())
        return 0;
    return rows.constFirst().row() + 1;
}

QString StrGrid::currentCell(int col) const
{
    const int row = currentDataRow();
    return row > 0 ? cell(col, row) : QString();
}

void StrGrid::selectDataRow(int row)
{
    // Rows outside 1 to the number of data rows are ignored; the model row chosen is row - 1.
    if (row < 1 || row > m_model->rowCount())
        return;
    selectRow(row - 1);
}

void StrGrid::setCurrentCell(int row, int col)
{
    // Unlike the other row arguments here, row is a model row, counted from 0 in the data.
    setCurrentIndex(m_model->index(row, col));
}

void StrGrid::numberRows(const QString& lastRowLabel)
{
    m_model->numberRows(lastRowLabel);
}

void StrGrid::clearData()
{
    // The header lives apart from the data rows in the model, so it stays.
    m_model->setRows(0);
}

void StrGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The frozen view's height follows the viewport, so a resize must re-place it.
    placeFrozenColumn();
}

QModelIndex StrGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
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
    // An index in column 0 causes no scrolling at all, since the frozen view already shows that
    // column.
    if (index.column() > 0)
        QTableView::scrollTo(index, hint);
}

void StrGrid::placeFrozenColumn()
{
    m_frozen->setColumnWidth(0, columnWidth(0));
    // Placed inside the frame and tall enough to cover the header too, so its own header sits over
    // the grid's header for column 0.
    m_frozen->setGeometry(frameWidth(), frameWidth(), columnWidth(0),
                          viewport()->height() + horizontalHeader()->height());
}
