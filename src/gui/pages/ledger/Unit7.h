#pragma once
// TForm7: the income entry editor, for adding an entry or changing one.
#include <QDialog>

class NumericEdit;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QToolButton;

class TForm7 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);

    // 1: add; any other value: edit.
    int whatdo = 1;
    // In edit mode, the key of the entry edited, as the grid shows it.
    QString pubid;

    // Empties the source, amount 0, date today, empty note, and lists the known sources.
    void setini();
    // Appends the known source names to fc1, none chosen.
    void readlb();
    // Loads entry id; a missing entry leaves the editor as setini left it.
    void readini(const QString& id);
    // Checks the input, registers the source and adds or changes the entry.
    void sb1Click();
    void SpeedButton2Click();

    QComboBox* fc1;
    NumericEdit* re1;
    QDateEdit* rd;
    QPlainTextEdit* Memo1;
    QToolButton* sb1;
    QToolButton* SpeedButton2;
};
