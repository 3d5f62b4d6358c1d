/*
 * Starts the real program from a copy named quillet in the given folder, with its instance slot
 * set and on the offscreen platform. It also lets extra override any variable or remove it. The
 * destructor kills a process that is still running. The two free functions find a visible X window
 * with xdotool and read one of its properties with xprop, and shownWindowClass polls that until
 * the program's window appears.
 */
#include "support/ProgramCopy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>

ProgramCopy::ProgramCopy(const QString& exe, const QString& folder, const QString& instance,
                         const QHash<QString, QString>& extra, bool readErrors)
{
    const QString copy = folder + "/quillet";
    // A copy already in the folder is kept, so a second start in the same folder runs the same
    // file.
    if (!QFileInfo::exists(copy))
        QFile::copy(exe, copy);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_INSTANCE", instance);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Applied after the defaults, so extra can replace QT_QPA_PLATFORM or, with an empty value,
    // remove it.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setProgram(copy);
    // Without readErrors, the program's error output goes straight to the test's own stderr.
    process.setProcessChannelMode(readErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start();
}

ProgramCopy::~ProgramCopy()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString xWindowProperty(const QStringList& search, const QString& property)
{
    QProcess xdotool;
    // Every condition must hold (xdotool matches any one of them unless told --all): another
    // test's window with the same title is never taken for this program's.
    xdotool.start("xdotool", QStringList{"search", "--all", "--onlyvisible"} + search);
    xdotool.waitForFinished(5000);
    // Only the first id xdotool prints is used, and an empty result means no window matched.
    const QString id = QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n').value(0).trimmed();
    if (id.isEmpty())
        return QString();
    QProcess xprop;
    xprop.start("xprop", {"-id", id, property});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

QString shownWindowClass(qint64 pid)
{
    QString windowClass;
    QElapsedTimer clock;
    clock.start();
    // Waits first so the program's window can map. It then checks every 300 ms until a class is
    // read or 20 s have passed.
    while (windowClass.isEmpty() && clock.elapsed() < 20000) {
        QTest::qWait(300);
        windowClass =
            xWindowProperty({"--pid", QString::number(pid), "--name", "^(QuilletV1.0|系统初始化)$"}, "WM_CLASS");
    }
    return windowClass;
}
