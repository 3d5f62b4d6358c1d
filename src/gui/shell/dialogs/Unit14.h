#pragma once
// TForm14: the background picture dialog: choose a picture for the start page, or the built-in one.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TForm14 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm14(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* fe1;
    QCheckBox* ck1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;

    // Chooses a picture from the folder "背景图片"; fe1 then holds the last name chosen here.
    void SpeedButton1Click();
    // Writes bg.dat: the chosen path, or the built-in picture when ck1 is set.
    void SpeedButton2Click();
    // The folder the chooser opens in: program folder + "背景图片/".
    static QString pictureFolder();

private:
    QString m_lastChosen;
};
