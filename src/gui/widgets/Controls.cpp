#include "gui/widgets/Controls.h"

#include "core/util/Clock.h"
#include "core/util/Dates.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolButton>

namespace Controls {

QToolButton* button(QWidget* parent, const char* name, const QString& caption, int minWidth, bool fixedWidth)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (fixedWidth)
        b->setFixedWidth(minWidth);
    else
        b->setMinimumWidth(minWidth);
    b->setMinimumHeight(26);
    return b;
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QLatin1String(Dates::kFormat));
    d->setCalendarPopup(true);
    d->setDate(Clock::today());
    return d;
}

QPixmap svgPixmap(const QString& resource, const QSize& size)
{
    QSvgRenderer renderer(resource);
    // Drawn at the screen's own resolution, so that the picture stays sharp at any scale.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap((size.isEmpty() ? renderer.defaultSize() : size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()));
    return pixmap;
}

QPixmap pngPixmap(const QString& resource, qreal ratio)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon pngIcon(const QString& name)
{
    QIcon icon;
    icon.addPixmap(pngPixmap(name + QStringLiteral(".png")));
    if (QFile::exists(name + QStringLiteral("@2x.png")))
        icon.addPixmap(pngPixmap(name + QStringLiteral("@2x.png"), 2));
    return icon;
}

} // namespace Controls
