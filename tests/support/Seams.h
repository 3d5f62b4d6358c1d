#pragma once
// Test side of the program's seams: recorded message boxes, scripted modal dialogs, answered
// file choosers, and finding a window's controls by object name. Outside a recorder or script,
// a box, a modal dialog or a file chooser fails the test at once instead of waiting for a person.
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/MsgBox.h"
#include "support/Fixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QTextBrowser>
#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QList>
#include <QMessageBox>
#include <QUrl>
#include <functional>

// Records every message box and answers them from a queue (OK, or Yes when the queue is empty).
class MsgRecorder
{
public:
    MsgRecorder();
    ~MsgRecorder();
    QList<MsgBox::Request> seen;
    QList<QMessageBox::StandardButton> answers;
    // The texts shown so far.
    QStringList texts() const;
};

// Replaces modal display: each dialog is handed to script, whose return is the dialog's result.
class ModalScript
{
public:
    explicit ModalScript(std::function<int(QDialog*)> script);
    ~ModalScript();
    QList<QString> shown; // object names of the dialogs shown, in order
};

// Answers the file choosers with answer (empty: a cancel) and records what they asked.
class ChooserAnswer
{
public:
    explicit ChooserAnswer(QString answer);
    ~ChooserAnswer();
    QString answer;
    // The file type the user picks in the chooser (empty: the one it opened with).
    QString filter;
    QList<FileChooser::Request> asked;
};

// Lets the real file chooser open, for a test that works it as the user does.
class RealChooser
{
public:
    RealChooser();
    ~RealChooser();
};

// Lets dialogs and message boxes open for real, for a test that looks at them on the screen.
class RealDialogs
{
public:
    RealDialogs();
    ~RealDialogs();
};

// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder
{
public:
    UrlRecorder();
    ~UrlRecorder();
    QList<QUrl> opened;
    // As a desktop without a program for the address (no browser, no file manager).
    bool noProgram = false;
};

// Records restarts instead of ending the test process; also, when given, runs as well (a test
// that starts the new program itself).
class RestartRecorder
{
public:
    explicit RestartRecorder(std::function<void(const QString&)> also = {});
    ~RestartRecorder();
    QStringList requested;
};

// Watches for the progress window of long work and, delayMs after it shows, presses its 取消 with a
// real mouse click on the button, as a user would; records what it saw. A window without 取消, or
// work that ends before the moment, is left alone.
class CancelPresser
{
public:
    explicit CancelPresser(int delayMs);
    ~CancelPresser();
    bool sawWindow = false; // the progress window showed
    bool sawCancel = false; // it offered 取消 when it showed
    bool pressed = false;   // 取消 was pressed
    int furthest = 0;       // the furthest the bar came, in thousandths of its length
    // Presses again for the next long work, after its own delay.
    void rearm(int delayMs);

private:
    void look();
    int m_delay;
    QTimer m_timer;
    QElapsedTimer m_shown;
};

// The control of root named name; ends the test run with a message when there is none, since a
// test that cannot reach its control cannot go on.
template <typename T> T* ui(const QObject& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s under %s", name, qPrintable(root.objectName()));
    return found;
}

// The user clicks button with the mouse: a press and a release at its middle (a check box or a
// radio button at its box), in its window on the screen (shown first if the test has not). A button
// the user could not see, hidden or under another control, fails the running test; a disabled one
// takes the click and does nothing, as it does for the user. Returns whether the click was made.
bool userClick(QAbstractButton* button);
// The user chooses action with the mouse from the menu it is in: the menu opened from its title on
// the window's menu bar when that shows (else where the pointer is, as a context menu opens), a
// submenu from its item, then a click on the item; or its button on a tool bar. An action in no
// menu or tool bar, or hidden, fails the running test.
bool userChoose(QAction* action);
// The user double-clicks the cell at row and column of view with the mouse, scrolled to it first
// as the user would, in its window on the screen. Returns whether the cell could be reached.
bool userDoubleClick(QAbstractItemView* view, int row, int column);
// The user clicks the tab at index of tabs with the mouse, in its window on the screen. Returns
// whether the tab could be reached.
bool userClickTab(QTabWidget* tabs, int index);
// The user clicks the link whose text is text in browser, in its window on the screen. Returns
// whether the link was found.
bool userClickLink(QTextBrowser* browser, const QString& text);
