#include "gui/widgets/Modal.h"

#include "gui/widgets/LongTask.h"
#include "gui/widgets/Seam.h"

#include <QApplication>

namespace Modal {

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

int exec(QDialog* dialog)
{
    if (seamHandler<Handler>())
        return seamHandler<Handler>()(dialog);
    return dialog->exec();
}

bool nothingOver(const QWidget* window)
{
    return window && window->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           !LongTask::progress();
}

} // namespace Modal
