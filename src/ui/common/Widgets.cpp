/*
 * Builds the program's standard widgets and behaviour: sized text buttons, editor layouts, date
 * edits set to today, and SVG pictures drawn at screen resolution. It also provides an Enter-key
 * filter that clicks the focused or default button, and text fields that drop what
 * Tmylib::cleanText rejects as it is typed.
 */
#include "ui/common/Widgets.h"

#include "util/Clock.h"
#include "util/Dates.h"
#include "util/mylib.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace Widgets {

namespace {
// Watches a window for an Enter that no control of it took.
class EnterKey : public QObject
{
public:
    EnterKey(QWidget* window, QAbstractButton* defaultButton)
        : QObject(window)
        , m_window(window)
        , m_default(defaultButton)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key events reach the window only after the focused control ignored them, so an Enter
        // that a control used is never seen here.
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // A focused button takes Enter even when it is disabled, so the default button is not
        // pressed in its place.
        if (auto* focused = qobject_cast<QAbstractButton*>(m_window->focusWidget())) {
            if (focused->isEnabled())
                focused->click();
            return true;
        }
        // QPointer becomes null when the default button is deleted, so a destroyed button is never
        // clicked.
        if (m_default && m_default->isVisible() && m_default->isEnabled()) {
            m_default->click();
            return true;
        }
        return false;
    }

private:
    QWidget* m_window;
    QPointer<QAbstractButton> m_default;
};
} // namespace

QPixmap svgPixmap(const QString& resource, const QSize& size)
{
    QSvgRenderer renderer(resource);
    // Drawn at the screen's own resolution, so that the picture stays sharp at any scale.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap holds size times the pixel ratio in real pixels. For example, 24x24 at ratio 2 is
    // 48x48 pixels, drawn into 24x24 logical units.
    QPixmap pixmap((size.isEmpty() ? renderer.defaultSize() : size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()));
    return pixmap;
}

void cleanInput(QWidget* root)
{
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            const QString clean = Tmylib::cleanText(text, false);
            if (clean != text) {
                // The cursor moves left by the number of characters removed, clamped at 0. For
                // example, at position 10 with 2 characters removed, it goes to 8.
                const int cursor = edit->cursorPosition() - int(text.size() - clean.size());
                edit->setText(clean);
                edit->setCursorPosition(qMax(0, cursor));
            }
        });
    }
    for (QPlainTextEdit* note : root->findChildren<QPlainTextEdit*>()) {
        QObject::connect(note, &QPlainTextEdit::textChanged, note, [note] {
            const QString text = note->toPlainText();
            const QString clean = Tmylib::cleanText(text, true);
            if (clean != text) {
                const int cursor = note->textCursor().position() - int(text.size() - clean.size());
                note->setPlainText(clean);
                QTextCursor c = note->textCursor();
                // qBound keeps the cursor within the cleaned text.
                c.setPosition(qBound(0, cursor, int(clean.size())));
                note->setTextCursor(c);
            }
        });
    }
}

void keyboard(QWidget* window, QAbstractButton* defaultButton)
{
    // The filter is parented to the window, so it is deleted with the window.
    window->installEventFilter(new EnterKey(window, defaultButton));
}

QToolButton* button(QWidget* parent, const char* name, const QString& caption, int minWidth, bool fixedWidth)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (fixedWidth)
        b->setFixedWidth(minWidth);
    else
        b->setMinimumWidth(minWidth);
    // Buttons are at least 26 pixels tall, whatever their width setting.
    b->setMinimumHeight(26);
    return b;
}

void editorLayout(QWidget* editor, QFormLayout* form, QWidget* save, QWidget* close)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(editor);
    // Stretch 1 gives the form all spare height, which keeps the buttons at the bottom.
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    // If save is not a QAbstractButton, the cast gives null, and Enter presses only a focused
    // button.
    keyboard(editor, qobject_cast<QAbstractButton*>(save));
    // cleanInput connects only to fields that exist now, so it runs after the form's widgets have
    // been placed under the editor.
    cleanInput(editor);
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QLatin1String(Dates::kFormat));
    d->setCalendarPopup(true);
    d->setDate(Clock::today());
    return d;
}

} // namespace Widgets
