// The help window, made by the help module.
#include "gui/shell/dialogs/Help.h"

#include "core/util/Folders.h"
#include "core/modules/Module.h"
#include "core/util/mylib.h"
#include "gui/modules/help/HelpView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QVariant>

namespace Help {

QString collectionFile()
{
    const QString shipped = Tmylib::getpath() + QStringLiteral("help/");
    if (!QFileInfo::exists(shipped + QStringLiteral("quillet.qhc")) || QFileInfo(shipped).isWritable())
        return shipped + QStringLiteral("quillet.qhc");
    // Installed: the help engine keeps its own data beside the collection, so the collection
    // is read from a copy in the user's data folder, made again when the shipped one changes.
    const QString copy = Folders::data() + QStringLiteral("help/");
    QDir().mkpath(copy);
    for (const QString& name : {QStringLiteral("quillet.qhc"), QStringLiteral("quillet.qch")}) {
        const QFileInfo from(shipped + name);
        const QFileInfo to(copy + name);
        if (!to.exists() || to.lastModified() < from.lastModified() || to.size() != from.size()) {
            QFile::remove(to.filePath());
            QFile::copy(from.filePath(), to.filePath());
            QFile::setPermissions(to.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    return copy + QStringLiteral("quillet.qhc");
}

HelpView* of(QWidget* owner)
{
    if (!owner)
        return nullptr;
    const auto* window = owner->findChild<QMainWindow*>(QStringLiteral("HelpWindow"), Qt::FindDirectChildrenOnly);
    return window ? static_cast<HelpView*>(window->property(QUILLET_HELP_VIEW_PROPERTY).value<void*>()) : nullptr;
}

HelpView* open(QWidget* owner)
{
    // The one help window of an owner is brought back rather than made again.
    if (HelpView* existing = of(owner)) {
        existing->window()->showNormal();
        existing->window()->raise();
        existing->window()->activateWindow();
        return existing;
    }
    const QString collection = collectionFile();
    if (!QFileInfo::exists(collection))
        return nullptr;
    const auto make = reinterpret_cast<OpenHelpView>(Module::entry(QStringLiteral("quillet_help"), QUILLET_HELP_ENTRY));
    return make ? make(collection, owner) : nullptr;
}

} // namespace Help
