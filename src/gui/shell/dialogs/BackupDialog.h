#pragma once
// The backup dialog ("备份与恢复"): the backups in the backup folder with what each holds, a
// backup made now, a backup put back in place of the database (the program then starts again),
// another backup folder chosen, the folder opened on the desktop; where the passwords' key is safe,
// its export and import.
#include <QDialog>

class QLabel;
class QToolButton;
class QTreeWidget;

class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BackupDialog(QWidget* parent = nullptr);

    QLabel* folderLabel;
    QLabel* keyNote;
    QTreeWidget* copies;
    QToolButton* backUpNow;
    QToolButton* restoreChosen;
    QToolButton* changeFolder;
    QToolButton* openFolder;
    QToolButton* exportKey;
    QToolButton* importKey;
    QToolButton* closeButton;

    // Lists the backups of the folder again, newest first.
    void refresh();
    // "立即备份": a backup now, behind a progress window.
    void makeNow();
    // "恢复所选备份": asks, then puts the chosen backup in place and starts the program again.
    void restoreSelected();
    // "更改备份文件夹": another folder, which must be one the program can write in.
    void chooseFolder();
    // "打开备份文件夹": the folder in the desktop's file manager.
    void showFolder();
    // Says where the passwords' key is kept and whether (and when) it was exported.
    void showKeyNote();

private:
    QString m_database;
};
