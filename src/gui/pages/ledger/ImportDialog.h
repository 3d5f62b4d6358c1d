#pragma once
// The preview of a statement before its income is written ("导入收入记录"): which column is the
// date, the amount, the source, the note and the direction of the money (guessed, and the user's
// to change), every row as it would be stored or why it is skipped, duplicates left unticked,
// the new source names listed. "确定导入" writes the ticked rows in one transaction.
#include "core/ledger/Statement.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QLabel;
class QSpinBox;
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
    QComboBox* numberForm;
    QSpinBox* firstLine;
    QSpinBox* lastLine;
    QLineEdit* sourceName;
    QTableView* preview;
    QLabel* summary;
    QToolButton* importButton;
    QToolButton* cancelButton;

    // The rows as now read, with the user's ticks.
    const Statement::Rows& rows() const;
    // Sets whether a row (Income or Duplicate) is written.
    void setChosen(int row, bool chosen);
    // Reads the rows again through the columns now chosen.
    void reinterpret();
    // Writes the ticked rows; closes the dialog when they are written.
    void importChosen();
    // How many entries the import wrote, and their first and last day.
    int written() const { return m_written; }
    QPair<QDate, QDate> writtenDays() const { return m_writtenDays; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSummary();
    // The table's bounds moved to the lines chosen.
    void moveBounds();
    // The rows through reading, checked against the stored entries of their days, and the source
    // names listed now: read once, off the window's thread.
    void readRows(Statement::Rows& fresh, const Statement::Reading& reading, QSet<QString>& listed,
                  const std::atomic_bool& cancel) const;
    // The choices of the columns, as the user made them, kept for statements with the same header.
    void rememberMapping() const;
    bool recallMapping();

    Statement::Table m_table;
    ImportRows* m_model;
    QSet<QString> m_listed; // the source names listed when the rows were read
    int m_written = 0;
    QPair<QDate, QDate> m_writtenDays;
};
