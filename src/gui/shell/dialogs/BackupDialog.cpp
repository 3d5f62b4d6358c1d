// The backup dialog.
#include "gui/shell/dialogs/BackupDialog.h"

#include "core/accounts/Accounts.h"
#include "core/store/Backups.h"
#include "core/store/KeyFile.h"
#include "core/store/Secrets.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/OpenUrl.h"
#include "gui/widgets/Restart.h"
#include "gui/shell/dialogs/KeyTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTemporaryFile>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("备份与恢复");
} // namespace

// m_database is fixed when the dialog is made; every action below works on the path Tdm::dbPath()
// gave then.
BackupDialog::BackupDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_database(Tdm::dbPath())
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(kCaption);
    resize(640, 400);

    folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setWordWrap(true);
    folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copies = new QTreeWidget(this);
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRootIsDecorated(false);
    copies->setAllColumnsShowFocus(true);
    // Five columns in the order refresh fills them: time taken, size, income records, site
    // accounts, file name.
    copies->setHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("大小"), QStringLiteral("收入记录"),
                             QStringLiteral("网站账号"), QStringLiteral("文件")});
    keyNote = new QLabel(this);
    keyNote->setObjectName(QStringLiteral("keyNote"));
    keyNote->setWordWrap(true);

    backUpNow = Controls::button(this, "backUpNow", QStringLiteral("立即备份"));
    restoreChosen = Controls::button(this, "restoreChosen", QStringLiteral("恢复所选备份"));
    changeFolder = Controls::button(this, "changeFolder", QStringLiteral("更改备份文件夹"));
    openFolder = Controls::button(this, "openFolder", QStringLiteral("打开备份文件夹"));
    exportKey = Controls::button(this, "exportKey", QStringLiteral("导出密钥…"));
    importKey = Controls::button(this, "importKey", QStringLiteral("导入密钥…"));
    closeButton = Controls::button(this, "closeButton", QStringLiteral("关闭"));

    auto* buttons = new QHBoxLayout;
    // The four backup actions share the bottom row, with the stretch pushing Close to the right;
    // the key buttons sit beside the key note instead.
    for (QToolButton* b : {backUpNow, restoreChosen, changeFolder, openFolder})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* keyLine = new QHBoxLayout;
    keyLine->addWidget(keyNote, 1);
    keyLine->addWidget(exportKey);
    keyLine->addWidget(importKey);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(copies, 1);
    layout->addLayout(keyLine);
    layout->addLayout(buttons);

    // The four actions go through ErrorReport::connect; the key buttons, which need a step around
    // their call, wrap it in ErrorReport::guard inside a lambda instead.
    ErrorReport::connect(backUpNow, &QToolButton::clicked, this, &BackupDialog::makeNow);
    ErrorReport::connect(restoreChosen, &QToolButton::clicked, this, &BackupDialog::restoreSelected);
    ErrorReport::connect(changeFolder, &QToolButton::clicked, this, &BackupDialog::chooseFolder);
    ErrorReport::connect(openFolder, &QToolButton::clicked, this, &BackupDialog::showFolder);
    // The note is rebuilt after an export because it states the day and path of the last export;
    // an import leaves it as it is.
    connect(exportKey, &QToolButton::clicked, this, [this] {
        ErrorReport::guard(this, [this] {
            KeyTransfer::exportKey(this);
            showKeyNote();
        });
    });
    connect(importKey, &QToolButton::clicked, this,
            [this] { ErrorReport::guard(this, [this] { KeyTransfer::importKey(this); }); });
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    // Restore is enabled only while a row is selected; refresh sets the same state after it fills
    // the list again.
    connect(copies, &QTreeWidget::itemSelectionChanged, this,
            [this] { restoreChosen->setEnabled(!copies->selectedItems().isEmpty()); });
    Forms::keyboard(this, closeButton);
    showKeyNote();
    refresh();
}

void BackupDialog::showKeyNote()
{
    // keyPlace() either names the system's secret service or gives a file path, which is shown
    // with native separators.
    const QString place = Secrets::keyPlace();
    const KeyFile::Export last = KeyFile::lastExport();
    QString text = QStringLiteral("每天第一次打开程序时自动备份一次，保留最近 7 天、4 周和 12 个月的备份。"
                                  "备份中的网站密码仍是加密的，只能用同一个密钥打开；密钥保存在%1。")
                       .arg(place == QLatin1String("secret-service")
                                ? QStringLiteral("系统的密码库中")
                                : QStringLiteral("文件 %1 中").arg(QDir::toNativeSeparators(place)));
    // An invalid day means no export has been recorded, so the note warns that the backups'
    // passwords cannot be opened on another machine.
    if (last.day.isValid())
        text += QStringLiteral("密钥已于 %1 导出到“%2”，换电脑后恢复备份时用“导入密钥…”导入它。")
                    .arg(last.day.toString(QStringLiteral("yyyy-MM-dd")), QDir::toNativeSeparators(last.path));
    else
        text += QStringLiteral("密钥还没有导出：换电脑或硬盘损坏后，备份中的网站密码将无法打开。"
                               "请用“导出密钥…”把它导出保存。");
    keyNote->setText(text);
}

void BackupDialog::refresh()
{
    // Looked up on each refresh because chooseFolder can change it.
    const QString folder = Backups::folder(m_database);
    folderLabel->setText(QStringLiteral("备份文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    copies->clear();
    const QLocale locale;
    for (const Backups::Copy& c : Backups::list(folder)) {
        auto* item = new QTreeWidgetItem(copies);
        item->setText(0, c.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        item->setText(1, locale.formattedDataSize(c.size));
        // A copy that cannot be read still gets a row, with "无法读取" in the income column and the
        // accounts column empty, so one bad file does not stop the listing.
        try {
            const Backups::Contents held = Backups::read(c.path);
            item->setText(2, QString::number(held.incomes));
            item->setText(3, QString::number(held.accounts));
        } catch (const StoreError&) {
            item->setText(2, QStringLiteral("无法读取"));
        }
        item->setText(4, QFileInfo(c.path).fileName());
        // The full path is kept under UserRole in the first column; restoreSelected reads it back
        // from there.
        item->setData(0, Qt::UserRole, c.path);
        for (int column : {1, 2, 3})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int column = 0; column < copies->columnCount(); ++column)
        copies->resizeColumnToContents(column);
    // The first row becomes current and so preselected for a restore; with no backups nothing is
    // selected and restore stays disabled.
    if (copies->topLevelItemCount() > 0)
        copies->setCurrentItem(copies->topLevelItem(0));
    restoreChosen->setEnabled(!copies->selectedItems().isEmpty());
}

void BackupDialog::makeNow()
{
    const QString folder = Backups::folder(m_database);
    QString made;
    const LongTask::Outcome ran = LongTask::runStoppable(
        this, QStringLiteral("正在备份数据库……"), [&](const LongTask::Work& work) {
            try {
                // Job::Stopped from the backup makes the work return false, which runStoppable
                // reports as Stopped; made is set only on success.
                made = Backups::make(m_database, folder, Clock::now(), work.job()).path;
            } catch (const Job::Stopped&) {
                return false;
            }
            // Rotation runs only after a finished backup, given today's date and the new copy's
            // path.
            Backups::rotate(folder, Clock::now().date(), made);
            return true;
        });
    // The list is refreshed on both outcomes, before the notice, so it is current while the
    // message is shown.
    refresh();
    if (ran == LongTask::Outcome::Stopped) {
        MsgBox::notice(this, QStringLiteral("备份已取消，没有留下新的备份。"));
        return;
    }
    MsgBox::notice(this, QStringLiteral("备份完成：%1").arg(QDir::toNativeSeparators(made)));
}

void BackupDialog::restoreSelected()
{
    const QList<QTreeWidgetItem*> chosen = copies->selectedItems();
    if (chosen.isEmpty())
        return;
    // Only the first selected row counts; its path and shown time are used in the question and the
    // notices.
    const QString path = chosen.first()->data(0, Qt::UserRole).toString();
    const QString taken = chosen.first()->text(0);
    const auto answer = MsgBox::show(
        {this, kCaption,
         QStringLiteral(
             "恢复后，数据库将回到 %1 备份时的样子，此后的修改都会丢失。恢复前会先把现在的数据库备份一份。\n\n"
             "恢复完成后程序将重新启动。确定要恢复这个备份吗？")
             .arg(taken),
         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    // The program's own connection lets go of the file before it is replaced.
    if (dm)
        dm->closedb();
    // restore receives the backup folder, where the question promises the current database is
    // backed up first.
    const QString folder = Backups::folder(m_database);
    // Starts as Stopped and changes only when runStoppable returns without throwing.
    LongTask::Outcome ran = LongTask::Outcome::Stopped;
    // A StoreError from the restore comes out of runStoppable here, and the user is told the
    // database is as before.
    try {
        ran = LongTask::runStoppable(this, QStringLiteral("正在恢复备份……"), [&](const LongTask::Work& work) {
            try {
                Backups::restore(m_database, path, folder, Clock::now(), work.job());
                return true;
            } catch (const Job::Stopped&) {
                return false;
            }
        });
    } catch (const StoreError& e) {
        refresh();
        MsgBox::warning(this, QStringLiteral("没有恢复：%1\n\n数据库仍是恢复前的样子。").arg(e.message()));
        return;
    }
    refresh();
    if (ran == LongTask::Outcome::Stopped) {
        MsgBox::notice(this, QStringLiteral("恢复已取消，数据库仍是恢复前的样子。"));
        return;
    }
    // Passwords that the key kept here cannot open: the key file from the other machine, now.
    bool fits = true;
    try {
        // A new Tdm opens the restored database to test whether this machine's key opens its
        // passwords.
        Tdm own;
        fits = Accounts::keyFits(own);
    } catch (const StoreError&) {
        fits = true; // what the next start finds, it says
    }
    // The import is offered only when the key does not fit, and runs only on Yes; either way the
    // program restarts afterwards.
    if (!fits &&
        MsgBox::show({this, kCaption,
                      QStringLiteral("恢复的备份中的网站密码要用另一台电脑上的密钥才能打开，这台电脑上的密钥打不开它们。\n\n"
                                     "要现在导入从那台电脑导出的密钥文件吗？（也可以以后用“系统设置 → 导入密钥…”导入。）"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes)
        KeyTransfer::importKey(this);
    MsgBox::notice(this, QStringLiteral("已恢复 %1 的备份，程序将重新启动。").arg(taken));
    // The running executable is started again so the restored database is opened from the
    // beginning.
    Restart::request(QCoreApplication::applicationFilePath());
}

void BackupDialog::chooseFolder()
{
    const QString current = Backups::folder(m_database);
    const QString chosen = FileChooser::chooseFolder(this, QStringLiteral("请选择备份文件夹:"), current);
    // An empty result means the chooser was cancelled and the folder stays as it was.
    if (chosen.isEmpty())
        return;
    // A folder only counts when a file can really be made in it.
    QTemporaryFile probe(QDir(chosen).filePath(QStringLiteral(".funlib-probe-XXXXXX")));
    // On failure the folder and the file error are named and the setting is left unchanged.
    if (!probe.open()) {
        MsgBox::warning(this, QStringLiteral("无法在文件夹“%1”中写入文件（%2），请另选一个文件夹。")
                                  .arg(QDir::toNativeSeparators(chosen), probe.errorString()));
        return;
    }
    // Closed once the folder has proved writable; QTemporaryFile removes its file when probe goes
    // out of scope.
    probe.close();
    // Choosing the default folder stores an empty setting, so backups follow the default rather
    // than a fixed path.
    Backups::setFolder(Backups::isDefaultFolder(m_database, chosen) ? QString() : chosen);
    refresh();
}

void BackupDialog::showFolder()
{
    const QString folder = Backups::folder(m_database);
    // Created first so the file manager has a folder to open even before the first backup exists.
    QDir().mkpath(folder);
    OpenUrl::openOrSay(this, QUrl::fromLocalFile(folder));
}
