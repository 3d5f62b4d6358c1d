#pragma once
// The program's start: single copy, splash, application set-up, data module and main window.
#include <QApplication>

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

// Runs the whole program and returns its exit code.
int run(QuilletApplication& app);

} // namespace Startup
