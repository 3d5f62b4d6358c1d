#pragma once
// Tsetlb: the category maintenance dialog: categories with their account counts; add, rename, delete.
#include <QDialog>

class QLineEdit;
class QToolButton;
class StrGrid;

class Tsetlb : public QDialog
{
    Q_OBJECT
public:
    explicit Tsetlb(QWidget* parent = nullptr);

    // Refills the grid and empties the three edits.
    void myini();
    // Shows a prompt notice.
    void mymsg(const QString& text);

    StrGrid* ag1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QToolButton* SpeedButton1;
    QLineEdit* Edit3;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton4;

    void ag1ClickCell();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
};
