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

    // The news box (Memo8), made now if it was not yet: the main window makes it as it is first laid
    // out, since laying out its text opens the system's fonts, which the window's creation leaves to
    // the splash's wait.
    QPlainTextEdit* news();
    // The news box's text; empty while the box has not been made.
    QString newsText() const;

private:
    QString m_background;
    QPlainTextEdit* m_news = nullptr;
};
