// Quillet: entry point.
#include "app/Startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") && ::geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // A closed output (the terminal or pipe it was started from, gone) makes a write fail, never
    // ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    QString platform;
    const QString chosen = Startup::choosePlatform(&platform);
    // The platform the program chose goes to Qt as an argument, never into the environment that
    // the programs it starts (the calculator, the browser) inherit.
    std::vector<char*> arguments(argv, argv + argc);
    QByteArray platformName = platform.toLatin1();
    static char platformOption[] = "-platform";
    if (!platform.isEmpty())
        arguments.insert(arguments.begin() + 1, {platformOption, platformName.data()});
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    QuilletApplication app(count, arguments.data());
    if (!chosen.isEmpty())
        qInfo("%s", qUtf8Printable(chosen));
    const int code = Startup::run(app);
    // Everything of the program is closed and saved by now (its windows, the database, the
    // single-instance slot). What is left is Qt's own clean-up, which waits for name look-ups still
    // running in its threads: behind a slow name server that holds the end of the process for
    // seconds, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(code);
}
