#pragma once
// TForm5: the donation dialog: a picture to scan for a payment and the appeal.
#include <QDialog>

class QGroupBox;
class QLabel;

class TForm5 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QLabel* Image1;
    QGroupBox* GroupBox1;
    QLabel* Image2;
    QLabel* Label1;
};
