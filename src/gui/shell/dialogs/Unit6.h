#pragma once
// TForm6: the about dialog: the program's name on a picture, the credit line, the developer's
// website and online shop.
#include <QDialog>

class QLabel;
class QToolButton;

class TForm6 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* RzLabel1;
    QLabel* Label1;
    QLabel* Label2;
    QToolButton* SpeedButton1;

    // Opens the developer's website.
    void Label2Click();
    // Opens the developer's online shop.
    void SpeedButton1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
