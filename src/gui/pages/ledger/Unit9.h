#pragma once
// Tnewlb: the income source list, where names can be deleted.
#include <QDialog>

class QToolButton;
class StrGrid;

class Tnewlb : public QDialog
{
    Q_OBJECT
public:
    explicit Tnewlb(QWidget* parent = nullptr);

    // Refills the grid from the list.
    void readlb();
    // Deletes the name of the chosen row.
    void SpeedButton1Click();

    StrGrid* ag1;
    QToolButton* SpeedButton1;
};
