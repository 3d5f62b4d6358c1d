// Quillet: entry point.
#include "app/Startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") && ::geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // A closed output (the terminal or pipe it was started from, gone) makes a write fail, never
    // ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    const QString platform = Startup::choosePlatform();
    QuilletApplication app(argc, argv);
    if (!platform.isEmpty())
        qInfo("%s", qUtf8Printable(platform));
    const int code = Startup::run(app);
    // Everything of the program is closed and saved by now (its windows, the database, the
    // single-instance slot). What is left is Qt's own clean-up, which waits for name look-ups still
    // running in its threads: behind a slow name server that holds the end of the process for
    // seconds, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(code);
}
