#pragma once
// TForm3: the splash picture shown while the program sets itself up.
#include <QPixmap>
#include <QWidget>

class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    // How opaque the picture itself is painted: on Wayland, which has no window opacity, the
    // window's see-through look comes from painting it so over a transparent window.
    qreal paintedOpacity() const { return m_paintedOpacity; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    qreal m_paintedOpacity = 1.0;
    // The picture, read on the first paint.
    QPixmap m_picture;
};

// Keeps processing pending events until ms milliseconds have passed; at least once.
void DelayMessages(unsigned ms);
