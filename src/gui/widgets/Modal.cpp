#include "gui/widgets/Modal.h"

#include "gui/widgets/Seam.h"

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

} // namespace Modal
