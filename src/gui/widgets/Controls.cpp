#include "gui/widgets/Controls.h"

#include "core/util/Clock.h"
#include "core/util/Dates.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QToolTip>
#include <QPixmap>
#include <QResource>
#include <QSvgRenderer>
#include <QToolButton>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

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

namespace {
// A date field is one stop of the Tab key, as every other field: its year, month and day are
// reached with the arrow keys (left and right between them, up and down to change one).
class OneStopDateEdit final : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
} // namespace

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = new OneStopDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QLatin1String(Dates::kFormat));
    d->setCalendarPopup(true);
    d->setDate(Clock::today());
    return d;
}

QFont programFont()
{
    QFont font(QStringLiteral("SimSun"));
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(12);
    return font;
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

QPixmap renderedPixmap(const QString& resource, qreal ratio)
{
    QImage image;
    if (resource.endsWith(QLatin1String(".pix"))) {
        // The header tools/rendericon writes: "QPIX", width, height, and a mark of the byte order
        // the pixels (premultiplied ARGB, one 32-bit word each) were written in.
        const QResource file(resource);
        const QByteArray bytes = file.uncompressedData();
        quint32 header[4] = {};
        if (bytes.size() >= qsizetype(sizeof header))
            std::memcpy(header, bytes.constData(), sizeof header);
        const qsizetype pixels = qsizetype(header[1]) * header[2];
        if (std::memcmp(header, "QPIX", 4) != 0 || header[3] != 0x01020304 || header[1] > 16384 || header[2] > 16384 ||
            bytes.size() != qsizetype(sizeof header) + pixels * 4) {
            qWarning("%s: not a picture drawn for this program", qUtf8Printable(resource));
            return QPixmap();
        }
        image = QImage(int(header[1]), int(header[2]), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), bytes.constData() + sizeof header + qsizetype(y) * image.width() * 4,
                        size_t(image.width()) * 4);
        // Stored uncompressed, the pixels are read where they lie in the program file. Once copied,
        // the whole pages they fill are let go (read again from the file if ever needed), not kept
        // in the program's memory for the rest of the run.
        if (file.compressionAlgorithm() == QResource::NoCompression) {
            const auto page = quintptr(::sysconf(_SC_PAGESIZE));
            const auto begin = (quintptr(bytes.constData()) + page - 1) & ~(page - 1);
            const auto end = (quintptr(bytes.constData()) + quintptr(bytes.size())) & ~(page - 1);
            if (end > begin)
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
        }
    } else {
        QImageReader reader(resource, "png");
        reader.setAutoDetectImageFormat(false);
        image = reader.read();
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon renderedIcon(const QString& name)
{
    QIcon icon;
    icon.addPixmap(renderedPixmap(name + QStringLiteral(".pix")));
    const QString sharp = name + QStringLiteral("@2x.png");
    if (qApp && qApp->devicePixelRatio() > 1 && QFile::exists(sharp))
        icon.addPixmap(renderedPixmap(sharp, 2));
    return icon;
}

} // namespace Controls

QValidator::State RangeSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    QString number = input;
    if (number.startsWith(prefix()))
        number.remove(0, prefix().size());
    if (number.endsWith(suffix()))
        number.chop(suffix().size());
    bool isNumber = false;
    number.trimmed().toLongLong(&isNumber);
    if (isNumber)
        QToolTip::showText(mapToGlobal(QPoint(0, height())),
                           QStringLiteral("请输入 %1 到 %2 之间的数").arg(minimum()).arg(maximum()), const_cast<RangeSpinBox*>(this));
    return state;
}
