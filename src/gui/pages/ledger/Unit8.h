#pragma once
// TForm8: the dialog that sets this month's income target.
#include <QDialog>

class NumericEdit;
class QLineEdit;
class QToolButton;

class TForm8 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);

    // Fills in the current year and month and the month's stored target (100 when none).
    void setini();
    // Stores the target for the month and closes.
    void SpeedButton1Click();
    void SpeedButton2Click();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    NumericEdit* re1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
};
