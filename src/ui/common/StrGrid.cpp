#include "ui/common/StrGrid.h"

#include <QHeaderView>

StrGrid::StrGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setAlternatingRowColors(false);
}

StrGrid::StrGrid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
    : StrGrid(parent)
{
    setObjectName(QLatin1String(name));
    setColCount(int(headers.size()));
    setRowCountAll(2);
    for (int c = 0; c < headers.size(); ++c) {
        setCell(c, 0, headers[c]);
        setColWidth(c, widths.value(c, 64));
    }
}

void StrGrid::setColCount(int n)
{
    setColumnCount(n);
}

void StrGrid::setRowCountAll(int n)
{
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
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return;
    if (row == 0) {
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    if (QTableWidgetItem* it = item(row - 1, col))
        it->setText(text);
    else
        setItem(row - 1, col, new QTableWidgetItem(text));
}

void StrGrid::setCellColor(int col, int row, const QColor& color)
{
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount())
        return;
    if (!item(row - 1, col))
        setItem(row - 1, col, new QTableWidgetItem);
    item(row - 1, col)->setBackground(color);
}

QColor StrGrid::cellColor(int col, int row) const
{
    const QTableWidgetItem* it = (row >= 1) ? item(row - 1, col) : nullptr;
    return it ? it->background().color() : QColor();
}

void StrGrid::setColWidth(int col, int width)
{
    setColumnWidth(col, width);
}

void StrGrid::setColHidden(int col, bool hidden)
{
    setColumnHidden(col, hidden);
}

int StrGrid::currentDataRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return 0;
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
    for (int r = 1; r < rowCountAll(); ++r)
        setCell(0, r, QString::number(r));
    if (!lastRowLabel.isEmpty() && rowCountAll() > 1)
        setCell(0, rowCountAll() - 1, lastRowLabel);
}

void StrGrid::clearData()
{
    setRowCount(0);
}
