#include "support/ProgramCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

ProgramCopy::ProgramCopy(const QString& exe, const QString& folder, const QString& instance,
                         const QHash<QString, QString>& extra, bool readErrors)
{
    const QString copy = folder + "/quillet";
    if (!QFileInfo::exists(copy))
        QFile::copy(exe, copy);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_INSTANCE", instance);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setProgram(copy);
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
