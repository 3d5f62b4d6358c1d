#include "gui/widgets/FileChooser.h"

#include "core/util/mylib.h"
#include "gui/widgets/Seam.h"

#include <QFileDialog>
#include <QFileInfo>

namespace FileChooser {

namespace {

// The folder of the file last chosen to write in this run; the program folder before that.
QString& lastSaveFolder()
{
    static QString folder;
    return folder;
}

QString ask(QWidget* parent, const Request& r)
{
    if (seamHandler<Handler>())
        return seamHandler<Handler>()(r);
    QFileDialog dialog(parent, r.title, r.folder, r.filter);
    // Qt's own chooser, so that dates and kinds follow the program's Chinese locale.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(r.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
                 const QString& folder)
{
    QString start = folder;
    if (start.isEmpty())
        start = lastSaveFolder().isEmpty() ? Tmylib::getdatapath() : lastSaveFolder();
    QString path = ask(parent, {true, title, start, filter, defaultSuffix});
    if (path.isEmpty())
        return path;
    if (!defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + defaultSuffix;
    lastSaveFolder() = QFileInfo(path).absolutePath();
    return path;
}

QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    return ask(parent, {false, title, folder, filter, QString()});
}

} // namespace FileChooser
