#pragma once
// TForm10: the investment editor, for adding an investment or changing one.
#include <QDialog>

class NumericEdit;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TForm10 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);

    // 1: add; any other value: edit.
    int whatdo = 1;
    // In edit mode, the key of the investment edited, as the grid shows it.
    QString pubid;

    // Empty name and note, amounts 0, investment date today, maturity in 30 days.
    void setini();
    // Loads investment id; a missing one leaves the starting values.
    void readini(const QString& id);
    // Checks the input and adds or changes the investment.
    void sb1Click();
    void SpeedButton2Click();

    QLineEdit* Edit1;
    NumericEdit* re1;
    NumericEdit* re2;
    QDateEdit* rd;
    QDateEdit* rd2;
    QPlainTextEdit* Memo1;
    QToolButton* sb1;
    QToolButton* SpeedButton2;
};
