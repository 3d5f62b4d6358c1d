#pragma once
// The rows of a grid, kept compactly: each column holds either texts (shared with whoever gave
// them) or
// numbers (amounts in ten-thousandths, days, keys), and its cells' texts are made when they are
// shown. Column 0 can number its rows itself. Data rows are counted from 0 here.
#include "core/util/TextPool.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <optional>

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Kind { Text, Amount, Date, Number };

    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setColumns(int n);
    void setHeader(int col, const QString& text);
    QString header(int col) const;
    // What a column holds; set before its cells are written.
    void setKind(int col, Kind kind);
    Kind kind(int col) const;
    // Empties the grid and gives it n blank rows.
    void setRows(int n);

    // The text a cell shows.
    QString text(int col, int row) const;
    // The text of a row number, a day or a key, written into out (at least 24 characters) as the
    // ASCII characters it is made of, without making a string: their count, or 0 for any other
    // cell (text() has it then).
    int asciiText(int col, int row, char* out) const;
    // A cell's text, as written (a number column keeps it as it is written).
    void setText(int col, int row, const QString& text);
    // A number column's cell: an amount in ten-thousandths, a day (QDate's Julian day) or a key.
    void setValue(int col, int row, qint64 value);
    std::optional<qint64> value(int col, int row) const;
    void setColor(int col, int row, const QColor& color);
    QColor color(int col, int row) const;
    // The longest texts column col shows (up to most of them), found without making every text.
    QStringList longestTexts(int col, int most) const;
    // Column 0 shows 1, 2, 3, ... and, when label is not empty, label in the last row.
    void numberRows(const QString& label);

    // Takes a whole column as given, without copying it, for a long listing read elsewhere: a
    // number column's values (rows past them stay blank), or a text column whose row r shows
    // texts.at(refs[r]) (rows past refs stay blank); columns given the same texts share them.
    void adoptValues(int col, QList<qint64>&& values);
    void adoptTexts(int col, TextPool texts, QList<qint32>&& refs);

    // While filling, cells change without telling the views; endFill() tells them once.
    void beginFill();
    void endFill();

private:
    struct Column
    {
        Kind kind = Text;
        QString header;
        QList<QString> texts; // made with the first text written: empty until then
        // An adopted text column: its texts once each, and for each row the place of its text.
        TextPool pool;
        QList<qint32> refs;
        QList<qint64> values;        // made with the first number written: empty until then
        QHash<int, QString> written; // texts written into a number column
    };
    bool inRange(int col, int row) const;
    // The number of row in a number column (kNone for none).
    static qint64 valueAt(const Column& c, int row);
    // The text of row in a text column.
    QString textOf(const Column& c, int row) const;
    // Its length, without making it.
    static qsizetype textLength(const Column& c, int row);
    // An adopted text column made an ordinary one, before a cell of it is written.
    static void expand(Column& c, int rows);
    void changed(int col, int row);

    QList<Column> m_columns;
    QHash<quint64, QColor> m_colors;
    int m_rows = 0;
    bool m_numbered = false;
    QString m_lastLabel;
    bool m_filling = false;
};
