#include "core/util/Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace Module {

void* entry(const QString& name, const char* symbol, QString* why)
{
    // Each module once: a module stays loaded for the rest of the run, and so does a failure.
    static QMutex mutex;
    static QHash<QString, QLibrary*> loaded;
    QMutexLocker lock(&mutex);
    QLibrary*& module = loaded[name];
    if (!module) {
        module = new QLibrary(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins/") + name));
        if (!module->load())
            qWarning("The module %s could not be loaded: %s", qPrintable(name), qPrintable(module->errorString()));
    }
    void* found = module->isLoaded() ? reinterpret_cast<void*>(module->resolve(symbol)) : nullptr;
    if (!found && why)
        *why = module->errorString();
    return found;
}

} // namespace Module
