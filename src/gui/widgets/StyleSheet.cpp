/*
 * Sets the application's look. useDesktopStyle installs a proxy over the style that builds toolbar
 * extension arrows from Qt's bundled PNGs through Controls::renderedPixmap. apply loads a style
 * sheet file onto the whole application and warns when it cannot be read.
 */
#include "gui/widgets/StyleSheet.h"

#include "gui/widgets/Controls.h"
#include "gui/widgets/MsgBox.h"

#include <QApplication>
#include <QFile>
#include <QProxyStyle>

namespace StyleSheet {

namespace {

class DesktopStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        const bool leftToRight =
            (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::LeftToRight;
        // The horizontal arrow is replaced only for left-to-right layouts; right-to-left ones keep
        // the base style's icon.
        if (which == SP_ToolBarHorizontalExtensionButton && leftToRight)
            return arrows(QStringLiteral("h"), {8, 16, 32});
        if (which == SP_ToolBarVerticalExtensionButton)
            return arrows(QStringLiteral("v"), {5, 10, 20});
        return QProxyStyle::standardIcon(which, option, widget);
    }

private:
    static QIcon arrows(const QString& direction, std::initializer_list<int> sizes)
    {
        QIcon icon;
        // Several sizes go into one icon, so QIcon can pick the closest one for the size it is
        // drawn at.
        for (const int size : sizes)
            icon.addPixmap(Controls::renderedPixmap(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-%1-%2.png")
                    .arg(direction)
                    .arg(size)));
        return icon;
    }
};

} // namespace

void useDesktopStyle()
{
    QApplication::setStyle(new DesktopStyle);
}

bool apply(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        MsgBox::warning(nullptr,
                        QStringLiteral("无法加载界面样式“%1”：%2\n程序将使用默认外观。").arg(path, file.errorString()));
        return false;
    }
    // The whole file is read as UTF-8 and replaces any style sheet the application had before.
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace StyleSheet
