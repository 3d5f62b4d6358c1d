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

    // Shows the picture file path stretched over the page; the built-in picture for an empty path
    // or a file that cannot be read as a picture.
    void loadBackground(const QString& path);
    // The picture file shown; empty for the built-in picture.
    QString background() const { return m_background; }

    // Fits the page to size and places the news box in its bottom right corner, bottomMargin
    // pixels from the bottom.
    void placeNews(const QSize& size, int bottomMargin);

private:
    QString m_background;
};
