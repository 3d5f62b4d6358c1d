/*
 * Looks up each candidate calculator on PATH in list order and starts the first one found as a
 * separate process, without waiting for it.
 */
#include "core/util/Calculator.h"

#include <QProcess>
#include <QStandardPaths>

namespace Calculator {

const QStringList& candidates()
{
    static const QStringList names = {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                      QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"),
                                      QStringLiteral("mate-calc"),        QStringLiteral("xcalc")};
    return names;
}

QString find()
{
    for (const QString& name : candidates()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool start()
{
    const QString program = find();
    // False both when no candidate is found and when starting the one found fails.
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

} // namespace Calculator
