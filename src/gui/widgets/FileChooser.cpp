#include "gui/widgets/FileChooser.h"

#include "core/util/mylib.h"
#include "gui/widgets/Seam.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileChooser {

namespace {

// The folder of the file last chosen to write in this run; the program folder before that.
QString& lastSaveFolder()
{
    static QString folder;
    return folder;
}

// The suffix a filter names ("Excel 工作簿 (*.xlsx)" gives "xlsx"); empty when none.
QString suffixOf(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

QString ask(QWidget* parent, Request& r)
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
    // A name typed without a suffix takes the chosen file type's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        if (!suffixOf(filter).isEmpty())
            dialog.setDefaultSuffix(suffixOf(filter));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    r.chosenFilter = dialog.selectedNameFilter();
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
    Request request{true, title, start, filter, defaultSuffix, QString()};
    QString path = ask(parent, request);
    if (path.isEmpty())
        return path;
    const QString suffix = suffixOf(request.chosenFilter).isEmpty() ? defaultSuffix : suffixOf(request.chosenFilter);
    if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    lastSaveFolder() = QFileInfo(path).absolutePath();
    return path;
}

QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    Request request{false, title, folder, filter, QString(), QString()};
    return ask(parent, request);
}

} // namespace FileChooser
