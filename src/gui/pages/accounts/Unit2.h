#pragma once
// TForm2: the account editor, for adding an account or changing one.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // 1: add; any other value: edit.
    int whatdo = 1;

    // Empties every field; Edit5 is editable again; no category chosen.
    void setini();
    // Fills fc1 with the category titles, none chosen.
    void readlb();
    // Loads the account of webname; when there is none, says so, closes and returns false.
    bool readini(const QString& webname);
    // Checks the input and adds or changes the account.
    void sb9Click();
    void SpeedButton1Click();

    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLabel* passNote; // shown while the password has spaces at its ends, which are not kept
    QComboBox* fc1;
    QPlainTextEdit* Memo1;
    QToolButton* sb9;
    QToolButton* SpeedButton1;

private:
    // Shows a refusal and puts the focus where the user must act.
    void refuse(const QString& text, QWidget* focus);
};
