#pragma once
// The grid of every screen: cells addressed by column and row as the screens count them, row 0
// being the fixed header row and data starting at row 1; hidden columns keep their text. The rows
// live in a compact model (GridModel) whose texts are made when shown. Column 0 stays in view when
// the grid scrolls sideways; amount columns keep their exact amounts, are right-aligned and widen
// to show every amount whole.
#include "gui/widgets/GridModel.h"

#include <QColor>
#include <QDate>
#include <QTableView>
#include <optional>

class StrGrid : public QTableView
{
    Q_OBJECT
public:
    explicit StrGrid(QWidget* parent = nullptr);
    // A grid named name with one header row of headers at widths (64 where none is given) and one
    // blank data row.
    StrGrid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths);

    GridModel* grid() const { return m_model; }

    // Number of columns.
    int colCount() const { return m_model->columnCount(); }
    void setColCount(int n);
    // Number of rows, the header row included (at least 1); new rows are blank.
    int rowCountAll() const { return m_model->rowCount() + 1; }
    void setRowCountAll(int n);

    // The text of a cell; row 0 is the header. Out of range gives an empty text.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // The background of a data cell.
    void setCellColor(int col, int row, const QColor& color);
    QColor cellColor(int col, int row) const;
    // The width of a column in pixels; a column set wider by fitColumn() keeps at least this width.
    void setColWidth(int col, int width);
    // Hides a column from view; its cells are still written and read.
    void setColHidden(int col, bool hidden);
    bool colHidden(int col) const { return isColumnHidden(col); }

    // Marks col as a column of amounts: right-aligned, each cell an exact amount.
    void setAmountColumn(int col);
    // Writes an amount (in ten-thousandths) into a data cell: shown as its shortest text.
    void setAmount(int col, int row, qint64 scaled);
    // The amount written into a data cell by setAmount, if any.
    std::optional<qint64> amount(int col, int row) const;
    // Marks col as a column of dates ("yyyy-MM-dd") or of whole numbers (keys).
    void setDateColumn(int col);
    void setNumberColumn(int col);
    void setDate(int col, int row, const QDate& day);
    void setNumber(int col, int row, qint64 number);
    // Widens col to show its header and every cell whole, never below the width set by setColWidth.
    void fitColumn(int col);

    // While filling many cells, the view is told once at the end.
    void beginFill() { m_model->beginFill(); }
    void endFill() { m_model->endFill(); }

    // The chosen data row (1 and up), or 0 when no data row is chosen.
    int currentDataRow() const;
    // The text in column col of the chosen data row; empty when no data row is chosen.
    QString currentCell(int col) const;
    // Chooses a data row (1 and up).
    void selectDataRow(int row);
    // Makes the cell at model row and column the current one.
    void setCurrentCell(int row, int col);
    // Numbers column 0 of the data rows 1, 2, 3, ...; a non-empty lastRowLabel goes into the last row instead.
    void numberRows(const QString& lastRowLabel = QString());
    // Removes every data row; headers and widths stay.
    void clearData();

    // The view that keeps column 0 in place over the grid.
    QTableView* frozenColumn() const { return m_frozen; }

signals:
    // A cell was clicked or double-clicked (model row and column, data rows from 0).
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void placeFrozenColumn();

    GridModel* m_model;
    QTableView* m_frozen;
    QList<int> m_setWidths;
};
