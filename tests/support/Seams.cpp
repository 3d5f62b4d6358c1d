/*
 * Swaps the program's seams (message boxes, modal dialogs, file choosers, opening addresses,
 * restarts) for test handlers, and drives widgets with real mouse events. At load, before main,
 * every seam gets a handler that fails the running test. Each recorder class sets its own handler
 * in its constructor. Its destructor puts back the failing handler, not whatever was there before,
 * so two recorders for the same seam do not nest. The handlers capture this, so a recorder must
 * outlive the code that can reach its seam.
 */
#include "support/Seams.h"

#include "gui/widgets/LongTask.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/OpenUrl.h"
#include "gui/widgets/Restart.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolBar>
#include <QPushButton>
#include <QtTest>

namespace {
QMessageBox::StandardButton unexpectedBox(const MsgBox::Request& r)
{
    // qFail only records the failure. A harmless answer is returned so the code under test can go
    // on.
    QTest::qFail(qPrintable("unexpected message box: " + r.caption + ": " + r.text), __FILE__, __LINE__);
    return QMessageBox::Ok;
}

int unexpectedDialog(QDialog* d)
{
    QTest::qFail(qPrintable("unexpected modal dialog: " + d->objectName()), __FILE__, __LINE__);
    return QDialog::Rejected;
}

QString unexpectedChooser(const FileChooser::Request& r)
{
    QTest::qFail(qPrintable("unexpected file chooser: " + r.title), __FILE__, __LINE__);
    return QString();
}

bool unexpectedUrl(const QUrl& url)
{
    QTest::qFail(qPrintable("unexpected address opened: " + url.toString()), __FILE__, __LINE__);
    return true;
}

void unexpectedRestart(const QString& program)
{
    QTest::qFail(qPrintable("unexpected restart: " + program), __FILE__, __LINE__);
}

void installFailFastSeams()
{
    Restart::setHandler(unexpectedRestart);
    OpenUrl::setHandler(unexpectedUrl);
    MsgBox::setHandler(unexpectedBox);
    Modal::setHandler(unexpectedDialog);
    FileChooser::setHandler(unexpectedChooser);
}
// Runs at program load, so no test can reach a seam before the failing handlers are in place.
Q_CONSTRUCTOR_FUNCTION(installFailFastSeams)
} // namespace

MsgRecorder::MsgRecorder()
{
    MsgBox::setHandler([this](const MsgBox::Request& r) {
        seen << r;
        if (!answers.isEmpty())
            return answers.takeFirst();
        // With the queue empty, the answer is Yes when the box offers it, else Ok.
        return (r.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

MsgRecorder::~MsgRecorder()
{
    MsgBox::setHandler(unexpectedBox);
}

QStringList MsgRecorder::texts() const
{
    QStringList out;
    for (const MsgBox::Request& r : seen)
        out << r.text;
    return out;
}

ModalScript::ModalScript(std::function<int(QDialog*)> script)
{
    // The dialog's name is recorded before script runs, so shown holds it even if script fails the
    // test.
    Modal::setHandler([this, script = std::move(script)](QDialog* d) {
        shown << d->objectName();
        return script(d);
    });
}

ModalScript::~ModalScript()
{
    Modal::setHandler(unexpectedDialog);
}

ChooserAnswer::ChooserAnswer(QString a)
    : answer(std::move(a))
{
    // The picked filter is written into the request before it is recorded, so asked holds what the
    // code would see. An empty answer stands for a cancel.
    FileChooser::setHandler([this](FileChooser::Request& r) {
        r.chosenFilter = filter;
        asked << r;
        return answer;
    });
}

ChooserAnswer::~ChooserAnswer()
{
    FileChooser::setHandler(unexpectedChooser);
}

RealChooser::RealChooser()
{
    // The empty handler is what lets the real file chooser open.
    FileChooser::setHandler({});
}

RealChooser::~RealChooser()
{
    FileChooser::setHandler(unexpectedChooser);
}

RealDialogs::RealDialogs()
{
    Modal::setHandler({});
    MsgBox::setHandler({});
}

RealDialogs::~RealDialogs()
{
    Modal::setHandler(unexpectedDialog);
    MsgBox::setHandler(unexpectedBox);
}

UrlRecorder::UrlRecorder()
{
    OpenUrl::setHandler([this](const QUrl& url) {
        opened << url;
        // A false return tells the program that no program could open the address.
        return !noProgram;
    });
}

UrlRecorder::~UrlRecorder()
{
    OpenUrl::setHandler(unexpectedUrl);
}

RestartRecorder::RestartRecorder(std::function<void(const QString&)> also)
{
    Restart::setHandler([this, also](const QString& program) {
        requested << program;
        if (also)
            also(program);
    });
}

RestartRecorder::~RestartRecorder()
{
    Restart::setHandler(unexpectedRestart);
}

CancelPresser::CancelPresser(int delayMs)
    : m_delay(delayMs)
{
    // Polls every 2 ms, so both the moment of showing and the bar's progress are caught closely.
    m_timer.setInterval(2);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start();
}

CancelPresser::~CancelPresser() = default;

void CancelPresser::rearm(int delayMs)
{
    m_delay = delayMs;
    sawWindow = sawCancel = pressed = false;
    furthest = 0;
    // An invalid clock makes the next showing of the progress window start the delay afresh.
    m_shown.invalidate();
}

void CancelPresser::look()
{
    QProgressDialog* window = LongTask::progress();
    // A hidden window resets the clock, so a window shown again counts as newly shown.
    if (!window || !window->isVisible()) {
        m_shown.invalidate();
        return;
    }
    // sawWindow and sawCancel are taken only at the first sight after each showing.
    if (!m_shown.isValid()) {
        m_shown.start();
        sawWindow = true;
        const QPushButton* button = window->findChild<QPushButton*>();
        sawCancel = button && button->isVisible();
    }
    // A maximum of 0 is a busy bar without progress and is skipped. With minimum 0, maximum 200
    // and value 50, this gives 50*1000/200 = 250. The qint64 keeps the product from overflowing,
    // and qMax(1, …) keeps the divisor from being zero.
    if (window->maximum() > 0)
        furthest = qMax(furthest, int(qint64(window->value() - window->minimum()) * 1000 /
                                      qMax(1, window->maximum() - window->minimum())));
    // Presses at most once per arming, and only once m_delay ms have passed since the window
    // showed.
    if (pressed || m_shown.elapsed() < m_delay)
        return;
    QPushButton* button = window->findChild<QPushButton*>();
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    pressed = true;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

namespace {
bool failed(const QString& why)
{
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return false;
}

// The place a user aims at on button.
QPoint aimAt(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    // Check boxes and radio buttons are aimed at their box, where a click always toggles them.
    if (qobject_cast<QCheckBox*>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button).center();
    if (qobject_cast<QRadioButton*>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
    return button->rect().center();
}

// Shows window, as the user sees it, when the test has not.
bool onScreen(QWidget* window)
{
    if (window->isVisible())
        return true;
    window->show();
    // A window that never gets exposed counts as not on the screen.
    return QTest::qWaitForWindowExposed(window);
}

// The last of the objects action is in that is a T (its menu, its outer menu, its menu bar).
template <typename T> T* holderOf(QAction* action)
{
    // The last match wins, which gives the outermost holder of that type in associatedObjects.
    T* found = nullptr;
    for (QObject* o : action->associatedObjects())
        if (auto* t = qobject_cast<T*>(o))
            found = t;
    return found;
}
} // namespace

bool userClick(QAbstractButton* button)
{
    if (!button)
        return failed(QStringLiteral("no button to click"));
    // The object name names the button in messages, or its text when it has none.
    const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
    QWidget* window = button->window();
    // The user clicks in a window on the screen: one a test built without showing shows now, laid
    // out as the user would see it (a tool bar too narrow for its buttons hides some of them).
    if (!onScreen(window))
        return failed(QStringLiteral("the window of %1 did not show").arg(name));
    if (!button->isVisible())
        return failed(QStringLiteral("the button %1 is hidden: no user can click it").arg(name));
    const QPoint point = aimAt(button);
    // What shows at that point: a child of the window, or the window itself (a button alone).
    QWidget* under = window->childAt(button->mapTo(window, point));
    // childAt returns null where only the window shows, as for a button that is itself the window.
    if (!under)
        under = window;
    // A child of the button, such as a label inside it, still counts as the button.
    if (under != button && !button->isAncestorOf(under))
        return failed(QStringLiteral("the button %1 is under %2").arg(name, under->objectName()));
    QTest::mouseClick(button, Qt::LeftButton, {}, point);
    return true;
}

bool userChoose(QAction* action)
{
    if (!action)
        return failed(QStringLiteral("no action to choose"));
    if (!action->isVisible())
        return failed(QStringLiteral("the item %1 is hidden: no user can choose it").arg(action->text()));
    QMenu* menu = holderOf<QMenu>(action);
    if (!menu) {
        // An action in no menu is clicked through its tool bar button, if it has one.
        if (QToolBar* tools = holderOf<QToolBar>(action))
            if (auto* b = qobject_cast<QAbstractButton*>(tools->widgetForAction(action)))
                return userClick(b);
        return failed(QStringLiteral("the item %1 is in no menu").arg(action->text()));
    }
    // The chain of menus down to the item's, outermost first.
    QList<QPointer<QMenu>> chain{menu};
    // Each menu's own menuAction leads to the menu that holds it, so the chain grows outward until
    // the top.
    while (QMenu* outer = holderOf<QMenu>(chain.first()->menuAction()))
        chain.prepend(outer);
    QMenuBar* bar = holderOf<QMenuBar>(chain.first()->menuAction());
    if (bar && bar->isVisible()) {
        const QRect title = bar->actionGeometry(chain.first()->menuAction());
        QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    } else {
        // Without a visible menu bar, the outermost menu opens at the pointer, as a context menu
        // would.
        chain.first()->popup(QCursor::pos());
    }
    if (!chain.first()->isVisible())
        return failed(QStringLiteral("the menu %1 did not open").arg(chain.first()->title()));
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QMenu* outer = chain[i - 1].data();
        const QRect item = outer->actionGeometry(chain[i]->menuAction());
        QTest::mouseMove(outer, item.center());
        // The pointer first hovers the submenu's item, then the submenu opens at that item's top
        // right corner, where it opens for a user.
        chain[i]->popup(outer->mapToGlobal(item.topRight()));
    }
    const QRect item = menu->actionGeometry(action);
    if (!menu->isVisible())
        return failed(QStringLiteral("the menu of %1 did not open").arg(action->text()));
    if (item.isEmpty())
        return failed(QStringLiteral("the item %1 does not show in its menu").arg(action->text()));
    // A click on a disabled item reaches the menu too, as it would for a user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, item.center());
    // A choice that closed the window took its menus with it.
    for (const QPointer<QMenu>& m : chain)
        if (m)
            m->hide();
    return true;
}

bool userDoubleClick(QAbstractItemView* view, int row, int column)
{
    if (!view || !onScreen(view->window()))
        return failed(QStringLiteral("no view on the screen to double-click"));
    // The view must have a model. An index outside it is invalid and fails the test.
    const QModelIndex index = view->model()->index(row, column);
    if (!index.isValid())
        return failed(QStringLiteral("no cell at %1, %2").arg(row).arg(column));
    view->scrollTo(index);
    const QPoint point = view->visualRect(index).center();
    // The centre may still fall outside the viewport after scrolling, for example in a column
    // scrolled out of reach.
    if (!view->viewport()->rect().contains(point))
        return failed(QStringLiteral("the cell at %1, %2 does not show").arg(row).arg(column));
    // A double click is a click, then a second press that the window system marks as double.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    return true;
}

bool userClickTab(QTabWidget* tabs, int index)
{
    if (!tabs || !onScreen(tabs->window()))
        return failed(QStringLiteral("no tabs on the screen"));
    QTabBar* bar = tabs->tabBar();
    // An index out of range gives an empty rectangle, which fails below.
    const QRect tab = bar->tabRect(index);
    if (!bar->isVisible() || !bar->isTabVisible(index) || tab.isEmpty())
        return failed(QStringLiteral("the tab %1 is hidden: no user can click it").arg(index));
    QTest::mouseClick(bar, Qt::LeftButton, {}, tab.center());
    return true;
}

bool userClickLink(QTextBrowser* browser, const QString& text)
{
    if (!browser || !onScreen(browser->window()))
        return failed(QStringLiteral("no page on the screen"));
    // Finds the first match from the document's start, so two links with the same text resolve to
    // the first.
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull())
        return failed(QStringLiteral("no link %1 on the page").arg(text));
    QTextCursor middle = found;
    // The middle of the match, for example position 15 for a match from 10 to 20, keeps the point
    // off the link's edges.
    middle.setPosition(found.selectionStart() + (found.selectionEnd() - found.selectionStart()) / 2);
    const QPoint point = browser->cursorRect(middle).center();
    // An empty anchor at that point means the text is there but is not a link.
    if (browser->anchorAt(point).isEmpty())
        return failed(QStringLiteral("%1 is no link").arg(text));
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    return true;
}
