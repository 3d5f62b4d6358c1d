#pragma once
// Tinimymb: the first-run dialog that creates the database, logging each step.
#include <QDialog>

class QPlainTextEdit;
class QProgressBar;
class QToolButton;

class Tinimymb : public QDialog
{
    Q_OBJECT
public:
    explicit Tinimymb(QWidget* parent = nullptr);

    // Creates the folder, the file and the missing tables; closes on success, shows sb2 on failure.
    void myini();

    QProgressBar* pb1;
    QPlainTextEdit* Memo1;
    QToolButton* SpeedButton2;
    QToolButton* sb2;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void FormCreate();
};
