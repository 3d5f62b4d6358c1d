#include "gui/widgets/Modal.h"

#include "core/util/UserSettings.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/Seam.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>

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
        // again whenever its size changes, or a long text would leave it off to one side. A window
        // that asked for a size of its own opens at it (or at the size the user last gave it), never
        // shrunk to its least; one that asked for none takes the size its content wants.
        if (event->type() == QEvent::Show) {
            m_shown = true;
            if (!m_window->testAttribute(Qt::WA_Resized)) {
                m_window->adjustSize();
            } else {
                QSize wanted = m_window->size();
                if (resizable()) {
                    const QSize kept = keptSize();
                    if (kept.isValid())
                        wanted = kept;
                }
                wanted = wanted.expandedTo(m_window->minimumSizeHint()).expandedTo(m_window->minimumSize());
                if (wanted != m_window->size())
                    m_window->resize(wanted);
            }
            centre();
        } else if (event->type() == QEvent::Resize && m_shown) {
            centre();
        } else if (event->type() == QEvent::Hide && m_shown && resizable() && !m_window->objectName().isEmpty()) {
            QSettings settings(UserSettings::path(), QSettings::IniFormat);
            settings.setValue(sizeKey(), m_window->size());
        }
        return false;
    }

private:
    bool resizable() const { return m_window->minimumSize() != m_window->maximumSize(); }
    QString sizeKey() const { return QStringLiteral("windows/%1/size").arg(m_window->objectName()); }
    // The size the user last gave a window of this name; invalid when none.
    QSize keptSize() const
    {
        if (m_window->objectName().isEmpty())
            return QSize();
        const QSettings settings(UserSettings::path(), QSettings::IniFormat);
        return settings.value(sizeKey()).toSize();
    }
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
