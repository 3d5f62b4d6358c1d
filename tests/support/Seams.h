#pragma once
// Test side of the program's seams: recorded message boxes, scripted modal dialogs, answered
// file choosers, and finding a window's controls by object name. Outside a recorder or script,
// a box, a modal dialog or a file chooser fails the test at once instead of waiting for a person.
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/MsgBox.h"
#include "support/Fixtures.h"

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
