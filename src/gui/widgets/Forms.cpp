/*
 * Adds per-window helpers: an event filter, owned by the window, that turns an unclaimed Enter
 * into a button click, and textChanged handlers that rewrite each line edit and note to
 * CleanText::stored while keeping the cursor near where it was. editorLayout builds the layout and
 * then applies both.
 */
#include "gui/widgets/Forms.h"

#include "core/util/CleanText.h"
#include "core/util/mylib.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace Forms {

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
        // A key press reaches the window itself only when the focused control left it unhandled.
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // A focused button takes Enter even when disabled: the key is then swallowed rather than
        // passed on to the default button.
        if (auto* focused = qobject_cast<QAbstractButton*>(m_window->focusWidget())) {
            if (focused->isEnabled())
                focused->click();
            return true;
        }
        if (m_default && m_default->isVisible() && m_default->isEnabled()) {
            m_default->click();
            return true;
        }
        // Unclaimed, the key goes on to the window's own key handling.
        return false;
    }

private:
    QWidget* m_window;
    // QPointer, so a default button deleted before the window reads as null instead of dangling.
    QPointer<QAbstractButton> m_default;
};
} // namespace

void keyboard(QWidget* window, QAbstractButton* defaultButton)
{
    window->installEventFilter(new EnterKey(window, defaultButton));
}

void cleanInput(QWidget* root)
{
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            const QString clean = CleanText::stored(text, false);
            if (clean != text) {
                // The cursor moves back by the number of characters removed: cursor 5 in a
                // 6-character text cleaned to 4 characters gives 3, clamped at 0.
                const int cursor = edit->cursorPosition() - int(text.size() - clean.size());
                edit->setText(clean);
                edit->setCursorPosition(qMax(0, cursor));
            }
        });
    }
    for (QPlainTextEdit* note : root->findChildren<QPlainTextEdit*>()) {
        QObject::connect(note, &QPlainTextEdit::textChanged, note, [note] {
            const QString text = note->toPlainText();
            const QString clean = CleanText::stored(text, true);
            if (clean != text) {
                const int cursor = note->textCursor().position() - int(text.size() - clean.size());
                note->setPlainText(clean);
                QTextCursor c = note->textCursor();
                // qBound keeps the position inside the new text, which setPosition requires.
                c.setPosition(qBound(0, cursor, int(clean.size())));
                note->setTextCursor(c);
            }
        });
    }
}

void editorLayout(QWidget* editor, QFormLayout* form, QWidget* save, QWidget* close)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(editor);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    // qobject_cast gives null when save is not a button, leaving Enter to a focused button only.
    keyboard(editor, qobject_cast<QAbstractButton*>(save));
    cleanInput(editor);
}

} // namespace Forms
