#pragma once
// The file and folder choosers (export, pictures, the backup folder) go through here, so that a test can answer them.
#include <QString>
#include <QWidget>
#include <functional>

namespace FileChooser {

struct Request
{
    bool save; // true: a file to write; false: a file to open
    QString title;
    QString folder;          // the folder shown first
    QString filter;          // e.g. "*.xls"
    QString defaultSuffix;   // added to a name typed without one (save only)
    QString chosenFilter;    // the filter the user chose, set by the chooser (its suffix wins)
    bool folderOnly = false; // a folder, not a file
};

// Answers with a path, or an empty text for a cancel; tells the filter chosen in chosenFilter.
using Handler = std::function<QString(Request&)>;

// Replaces the real choosers by handler; an empty handler brings them back.
void setHandler(Handler handler);

// Asks for a file to write; empty on cancel. A name without extension gets the suffix of the
// filter the user chose (defaultSuffix when it names none). Without
// a folder, the chooser opens where the last file was written in this run (first: the program folder).
QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
                 const QString& folder = QString());
// Asks for an existing file to open; empty on cancel.
QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder = QString());
// Asks for an existing folder, starting at folder; empty on cancel.
QString chooseFolder(QWidget* parent, const QString& title, const QString& folder);

} // namespace FileChooser
