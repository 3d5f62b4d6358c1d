#include "gui/widgets/Modal.h"

#include "gui/widgets/LongTask.h"
#include "gui/widgets/Seam.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace Modal {

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

namespace {
class CentreOnOwner : public QObject
{
public:
    CentreOnOwner(QWidget* window, QWidget* owner)
        : QObject(window)
        , m_window(window)
        , m_owner(owner)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || !m_owner)
            return false;
        // A window sizes itself to its content as it is shown, after the Show event: it is centred
        // again whenever its size changes, or a long text would leave it off to one side.
        if (event->type() == QEvent::Show) {
            m_shown = true;
            m_window->adjustSize();
            centre();
        } else if (event->type() == QEvent::Resize && m_shown) {
            centre();
        }
        return false;
    }

private:
    void centre()
    {
        // Both geometries are of the content, without frames: moving the window by their
        // difference puts the one middle on the other.
        const QPoint shift = m_owner->geometry().center() - m_window->geometry().center();
        if (!shift.isNull())
            m_window->move(m_window->pos() + shift);
    }
    QWidget* m_window;
    QPointer<QWidget> m_owner;
    bool m_shown = false;
};
} // namespace

void centreOnOwner(QWidget* window, QWidget* owner)
{
    if (window && owner && window != owner)
        window->installEventFilter(new CentreOnOwner(window, owner));
}

int exec(QDialog* dialog)
{
    if (seamHandler<Handler>())
        return seamHandler<Handler>()(dialog);
    if (QWidget* parent = dialog->parentWidget())
        centreOnOwner(dialog, parent->window());
    return dialog->exec();
}

bool nothingOver(const QWidget* window)
{
    return window && window->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           !LongTask::progress();
}

} // namespace Modal
