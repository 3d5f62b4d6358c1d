// Renders one of the program's SVG pictures at the given size: the icon for the icon theme as a
// PNG, and the pictures the program shows as it starts, drawn at build time so that a start does not
// draw an SVG (with its text). An output named *.pix gets the pixels as painted (premultiplied ARGB,
// a 32-bit word each, after a 16-byte header: "QPIX", width, height, 0x01020304 in the words' byte
// order), which the program copies in with nothing to decode (Controls::renderedPixmap).
// Usage: rendericon SVG SIZE OUTPUT, where SIZE is N (N x N) or WxH
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const QStringList sides = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
    const int width = sides.value(0).toInt();
    const int height = sides.size() > 1 ? sides.value(1).toInt() : width;
    if (!renderer.isValid() || width <= 0 || height <= 0)
        return 1;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (!output.endsWith(QLatin1String(".pix")))
        return image.save(output) ? 0 : 1;
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const quint32 header[4] = {0, quint32(width), quint32(height), 0x01020304};
    file.write("QPIX", 4);
    file.write(reinterpret_cast<const char*>(header + 1), 12);
    for (int y = 0; y < height; ++y)
        file.write(reinterpret_cast<const char*>(image.constScanLine(y)), qint64(width) * 4);
    return file.flush() && file.error() == QFileDevice::NoError ? 0 : 1;
}
