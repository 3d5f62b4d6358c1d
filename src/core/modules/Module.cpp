#include "core/modules/Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace Module {

void* entry(const QString& name, const char* symbol, QString* why)
{
    // A module loaded stays loaded for the rest of the run; one that could not be loaded is tried
    // again at the next call (a file put back, a disk mounted again), through a library object of
    // its own: Qt's keeps its first failure.
    static QMutex mutex;
    static QHash<QString, QLibrary*> loaded;
    QMutexLocker lock(&mutex);
    QLibrary*& module = loaded[name];
    if (!module) {
        auto* library =
            new QLibrary(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins/") + name));
        if (library->load()) {
            module = library;
        } else {
            qWarning("The module %s could not be loaded: %s", qPrintable(name), qPrintable(library->errorString()));
            if (why)
                *why = library->errorString();
            delete library;
            return nullptr;
        }
    }
    void* found = reinterpret_cast<void*>(module->resolve(symbol));
    if (!found && why)
        *why = module->errorString();
    return found;
}

} // namespace Module
