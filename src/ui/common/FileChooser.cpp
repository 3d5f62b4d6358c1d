/*
 * Asks the user for a file path, either through a Qt file dialog or through an installed handler
 * that replaces the dialog entirely. An empty path means nothing was chosen.
 */
#include "ui/common/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace FileChooser {

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}

QString ask(QWidget* parent, const Request& r)
{
    if (handler())
        return handler()(r);
    QFileDialog dialog(parent, r.title, r.folder, r.filter);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(r.defaultSuffix);
    // A rejected dialog and one with no selection both give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
                 const QString& folder)
{
    QString path = ask(parent, {true, title, folder, filter, defaultSuffix});
    // The suffix is added here as well, because a handler bypasses setDefaultSuffix. For example,
    // "report" with suffix "xls" becomes "report.xls", while "report.xlsx" is left as it is.
    if (!path.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + defaultSuffix;
    return path;
}

QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    return ask(parent, {false, title, folder, filter, QString()});
}

} // namespace FileChooser
