#include "app/welcome.h"

#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/Platform.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

// On X11 the splash is left to itself by the window manager (it is placed here, has no frame and
// never takes the keyboard): showing it and taking it away costs the window manager nothing, which
// leaves it free for the main window as that comes.
TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("wel"));
    setFixedSize(473, 284);
    if (Platform::nativeWayland()) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_paintedOpacity = 180.0 / 255.0;
    } else {
        setWindowOpacity(180.0 / 255.0);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TForm3::paintEvent(QPaintEvent*)
{
    // Drawn from its SVG at build time, at one and at two pixels a point.
    if (m_picture.isNull()) {
        const bool sharp = devicePixelRatioF() > 1;
        m_picture = Controls::renderedPixmap(sharp ? QStringLiteral(":/pictures/splash@2x.png")
                                                   : QStringLiteral(":/pictures/splash.pix"),
                                             sharp ? 2 : 1);
    }
    QPainter painter(this);
    painter.setOpacity(m_paintedOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}

void DelayMessages(unsigned ms)
{
    Tmylib::Delay(int(qMin<unsigned>(ms, unsigned(INT_MAX))));
}
