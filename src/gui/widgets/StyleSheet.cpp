#include "gui/widgets/StyleSheet.h"

#include "gui/widgets/MsgBox.h"

#include <QApplication>
#include <QFile>

namespace StyleSheet {

bool apply(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        MsgBox::warning(nullptr,
                        QStringLiteral("无法加载界面样式“%1”：%2\n程序将使用默认外观。").arg(path, file.errorString()));
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace StyleSheet
