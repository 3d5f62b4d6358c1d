#include "gui/widgets/FileChooser.h"

#include "gui/widgets/Modal.h"

#include "core/util/Folders.h"
#include "core/util/mylib.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/Seam.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>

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

// The chooser's size, kind and date columns in the program's own (Chinese) locale: Qt's file
// model writes them in the system's, English under a plain "C.UTF-8" session.
class ChineseColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
        case 2:
            return info.isDir() ? QStringLiteral("文件夹") : QIdentityProxyModel::data(index, role);
        case 3:
            return QLocale().toString(info.lastModified(), QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Every column of the chooser's detail view wide enough for what it shows, once a folder is read.
void fitColumns(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!details || !files)
        return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
        for (int column = 1; column < details->model()->columnCount(details->rootIndex()); ++column)
            details->resizeColumnToContents(column);
    });
}

QString ask(QWidget* parent, Request& r)
{
    if (seamHandler<Handler>())
        return seamHandler<Handler>()(r);
    QFileDialog dialog(parent, r.title, r.folder, r.filter);
    // Placed as every dialog of the program: centred on its owner.
    if (parent)
        Modal::centreOnOwner(&dialog, parent->window());
    // Qt's own chooser, so that dates and kinds follow the program's Chinese locale.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new ChineseColumns(&dialog));
    fitColumns(dialog);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.folderOnly ? QFileDialog::Directory
                                    : (r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile));
    dialog.setOption(QFileDialog::ShowDirsOnly, r.folderOnly);
    if (!r.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(r.defaultSuffix);
    // A name typed without a suffix takes the chosen file type's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        if (!suffixOf(filter).isEmpty())
            dialog.setDefaultSuffix(suffixOf(filter));
    });
    // The question before a file is replaced is the program's own, sized and placed as its other
    // questions are.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().constFirst();
        if (r.save && QFileInfo::exists(chosen) &&
            MsgBox::show({&dialog, QStringLiteral("文件已存在"),
                          QStringLiteral("“%1”已经存在。\n要替换它吗？").arg(QFileInfo(chosen).fileName()),
                          QMessageBox::Question, QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
            continue;
        r.chosenFilter = dialog.selectedNameFilter();
        return chosen;
    }
    return QString();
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
        start = lastSaveFolder().isEmpty() ? Folders::data() : lastSaveFolder();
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

QString chooseFolder(QWidget* parent, const QString& title, const QString& folder)
{
    Request request{false, title, folder, QString(), QString(), QString(), true};
    return ask(parent, request);
}

} // namespace FileChooser
