#pragma once
// The program's start: single copy, splash, application set-up, data module and main window.
#include <QApplication>
#include <condition_variable>
#include <mutex>
#include <thread>

// The application object: also the last line of defence that keeps an error raised by an
// event handler from crossing Qt's event loop.
class QuilletApplication : public QApplication
{
    Q_OBJECT
public:
    QuilletApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace Startup {

// Chooses the platform before the application is made: in a Wayland session with an X server
// beside it (XWayland) and no QT_QPA_PLATFORM set by the user, X11 ("xcb"), given to the application
// as its -platform argument so that the programs it starts get the user's environment as it was.
// Puts the choice in platform and returns the line the log gets for it; both empty when nothing was
// chosen.
QString choosePlatform(QString* platform);

// Title, translations, font and style of the application.
void setUpApplication(QApplication& app);

// Finishes or undoes an upgrade of the program folder that was cut off part-way; run once this copy
// holds the single-instance slot, before anything reads the folder.
void finishInterruptedUpgrade();

// A session's end (SIGTERM, SIGHUP) or Ctrl+C (SIGINT) closes the program as closing its main
// window does.
void quitOnSignals();

// The system's fonts found on a thread of their own while the application connects to the display
// and the splash goes up, instead of on the window's thread the first time the main window lays out
// a text: fontconfig reads its configuration and cache as soon as this is made, and Qt's font
// database (thread-safe) is filled once the application exists. The main window's first text
// finds the list made, or waits for it under the database's own lock.
class FontsAhead
{
public:
    FontsAhead();
    ~FontsAhead();
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;
    // The application exists: Qt's font database may be filled.
    void applicationMade();
    // Waits until the thread has ended; without applicationMade() it ends without touching Qt.
    void wait();

private:
    enum class State { Waiting, Made, Abandoned };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Waiting;
    std::thread m_thread;
};

// Runs the whole program and returns its exit code; fonts, when given, is waited for before the
// main window is made.
int run(QuilletApplication& app, FontsAhead* fonts = nullptr);

} // namespace Startup
