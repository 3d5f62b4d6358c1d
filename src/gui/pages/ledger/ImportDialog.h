#pragma once
// The preview of a statement before its income is written ("导入收入记录"): which column is the
// date, the amount, the source, the note and the direction of the money (guessed, and the user's
// to change), every row as it would be stored or why it is skipped, duplicates left unticked,
// the new source names listed. "确定导入" writes the ticked rows in one transaction.
#include "core/ledger/Statement.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class ImportRows;

class ImportDialog : public QDialog
{
    Q_OBJECT
public:
    // table: the statement read; file: its path, whose name is the source when no column holds one.
    ImportDialog(Statement::Table table, const QString& file, QWidget* parent = nullptr);

    QLabel* fileLabel;
    QComboBox* dateColumn;
    QComboBox* amountColumn;
    QComboBox* sourceColumn;
    QComboBox* noteColumn;
    QComboBox* directionColumn;
    QComboBox* dayOrder;
    QLineEdit* sourceName;
    QTableView* preview;
    QLabel* summary;
    QToolButton* importButton;
    QToolButton* cancelButton;

    // The rows as now read, with the user's ticks.
    const QList<Statement::Row>& rows() const;
    // Sets whether a row (Income or Duplicate) is written.
    void setChosen(int row, bool chosen);
    // Reads the rows again through the columns now chosen.
    void reinterpret();
    // Writes the ticked rows; closes the dialog when they are written.
    void importChosen();
    // How many entries the import wrote.
    int written() const { return m_written; }

private:
    void updateSummary();
    // The rows through columns c: first alone, then against the stored entries of their days.
    void readRows(QList<Statement::Row>& fresh, const Statement::Columns& c, Statement::DayOrder order,
                  const QString& source, const std::atomic_bool& cancel) const;

    Statement::Table m_table;
    ImportRows* m_model;
    int m_written = 0;
};
