#include "gui/widgets/Attention.h"

#include "gui/widgets/Modal.h"
#include "gui/widgets/notifier/DesktopNotice.h"

#include <QApplication>
#include <QWidget>

namespace Attention {

bool ready(QWidget* window, const QString& summary, const QString& body, bool& asked)
{
    if (!Modal::nothingOver(window))
        return false;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        return true;
    if (!asked) {
        asked = true;
        QApplication::alert(window);
        if (DesktopNotice::available())
            DesktopNotice::attention(window, summary, body);
    }
    return false;
}

} // namespace Attention
