#pragma once
// The grid of every screen: cells addressed by column and row as the screens count them, row 0
// being the fixed header row and data starting at row 1; hidden columns keep their text.
#include <QColor>
#include <QTableWidget>

class StrGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit StrGrid(QWidget* parent = nullptr);
    // A grid named name with one header row of headers at widths (64 where none is given) and one
    // blank data row.
    StrGrid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths);

    // Number of columns.
    int colCount() const { return columnCount(); }
    void setColCount(int n);
    // Number of rows, the header row included (at least 1).
    int rowCountAll() const { return rowCount() + 1; }
    void setRowCountAll(int n);

    // The text of a cell; row 0 is the header. Out of range gives an empty text.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // The background of a data cell.
    void setCellColor(int col, int row, const QColor& color);
    QColor cellColor(int col, int row) const;
    // The width of a column in pixels.
    void setColWidth(int col, int width);
    // Hides a column from view; its cells are still written and read.
    void setColHidden(int col, bool hidden);
    bool colHidden(int col) const { return isColumnHidden(col); }

    // The chosen data row (1 and up), or 0 when no data row is chosen.
    int currentDataRow() const;
    // The text in column col of the chosen data row; empty when no data row is chosen.
    QString currentCell(int col) const;
    // Chooses a data row (1 and up).
    void selectDataRow(int row);
    // Numbers column 0 of the data rows 1, 2, 3, ...; a non-empty lastRowLabel goes into the last row instead.
    void numberRows(const QString& lastRowLabel = QString());
    // Removes every data row; headers and widths stay.
    void clearData();
};
