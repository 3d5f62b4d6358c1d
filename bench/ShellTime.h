#pragma once
// The benchmarks' reference: the time of the sqlite3 shell running a script on a file.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <algorithm>

// The sqlite3 shell's time for script on file, in ms: the whole run less that of an empty one.
inline double shellMs(const QString& file, const QString& script)
{
    auto run = [&file](const QString& sql) {
        QProcess shell;
        QElapsedTimer t;
        t.start();
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("sqlite3"), {file});
        shell.write(sql.toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        return double(t.nsecsElapsed()) / 1e6;
    };
    const double empty = run(QStringLiteral("SELECT 1;\n"));
    return std::max(0.0, run(script) - empty);
}
