#include "gui/widgets/MsgBox.h"

#include "gui/widgets/Modal.h"

#include "gui/widgets/Seam.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>

namespace MsgBox {

namespace {

QString appTitle()
{
    return QApplication::applicationDisplayName();
}

// The width a title bar needs to show title whole: the text as the window manager shows it (with
// the program's name after it), the window's icon and its three buttons.
int titleWidth(const QWidget& box, const QString& title)
{
    const QString shown = appTitle().isEmpty() || title == appTitle() ? title : title + " — " + appTitle();
    const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return box.fontMetrics().horizontalAdvance(shown) + buttons + 40;
}
} // namespace

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

std::unique_ptr<QMessageBox> makeBox(const Request& r)
{
    QWidget* ownerWindow = r.owner ? r.owner->window() : nullptr;
    auto box = std::make_unique<QMessageBox>(r.icon, r.caption, r.text, r.buttons, ownerWindow);
    // A box over a window that stays on top must stay on top too, or it opens behind it.
    if (ownerWindow && ownerWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (ownerWindow)
        Modal::centreOnOwner(box.get(), ownerWindow);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth(*box, r.caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

QMessageBox::StandardButton show(const Request& request)
{
    if (seamHandler<Handler>())
        return seamHandler<Handler>()(request);
    const std::unique_ptr<QMessageBox> box = makeBox(request);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

void notice(QWidget* owner, const QString& text)
{
    show({owner, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok});
}

void prompt(QWidget* owner, const QString& text)
{
    show({owner, QStringLiteral("提示"), text, QMessageBox::Question, QMessageBox::Ok});
}

bool confirm(QWidget* owner, const QString& text)
{
    return show({owner, QStringLiteral("删除确认"), text, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No}) ==
           QMessageBox::Yes;
}

void error(QWidget* owner, const QString& text)
{
    show({owner, appTitle(), text, QMessageBox::Critical, QMessageBox::Ok});
}

void warning(QWidget* owner, const QString& text)
{
    show({owner, appTitle(), text, QMessageBox::Warning, QMessageBox::Ok});
}

} // namespace MsgBox
