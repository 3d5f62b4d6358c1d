#pragma once
// The start page: the background picture with the news box in its bottom right corner.
#include <QWidget>

class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

class StartPage : public QWidget
{
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);

    QLabel* Image1;
    QGroupBox* mymsg1;
    QPlainTextEdit* Memo8;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QMenu* pm1;

    // Fits the page to size and places the news box in its bottom right corner, bottomMargin
    // pixels from the bottom.
    void placeNews(const QSize& size, int bottomMargin);
};
