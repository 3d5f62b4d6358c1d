#pragma once
// The investments page: the pending investments with their totals and commands.
#include <QWidget>

class QToolButton;
class StrGrid;

class InvestmentsPage : public QWidget
{
    Q_OBJECT
public:
    explicit InvestmentsPage(QWidget* parent = nullptr);

    QToolButton* SpeedButton12;
    QToolButton* SpeedButton13;
    QToolButton* SpeedButton14;
    QToolButton* SpeedButton15;
    QToolButton* SpeedButton16;
    StrGrid* ng1;

    // Empties the grid and lists the investments.
    void initng();
    // Lists the investments with their totals.
    void listcount2();
    // Writes the total of the invested amounts into the total row.
    void showSumInfo2();
    // Writes the total of the returns due into the total row.
    void showSumInfo3();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void SpeedButton15Click();
    void SpeedButton16Click();
    void ng1DblClick();
    // Chooses the row of investment id in the grid; false when it is not listed.
    bool chooseInvestment(qint64 id);
};
