#pragma once
// TForm4: the users' chat group dialog: the group number and how to join.
#include <QDialog>

class QGroupBox;
class QLabel;

class TForm4 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QLabel* Image1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Image2;
    QLabel* Image3;

    // Tells how to join the group.
    void Image2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
