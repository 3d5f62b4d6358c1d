// Moving the passwords' key: the passphrase dialog and the export and import flows.
#include "gui/shell/dialogs/KeyTransfer.h"

#include "core/accounts/Accounts.h"
#include "core/store/KeyFile.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by the dialog titles and the message boxes of each flow.
const QString kExportCaption = QStringLiteral("导出密钥");
const QString kImportCaption = QStringLiteral("导入密钥");
} // namespace

// twice selects the export form: a second field, a visible strength line and stricter rules in
// check(); file is only shown in the introduction.
PassphraseDialog::PassphraseDialog(bool twice, const QString& file, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , again(nullptr)
    , m_twice(twice)
{
    setObjectName(QStringLiteral("PassphraseDialog"));
    setWindowTitle(twice ? kExportCaption : kImportCaption);
    // The path is shown with the platform's own separators.
    auto* intro = new QLabel(
        twice ? QStringLiteral("密钥将用这个口令加密后写入“%1”。在新电脑上导入时要输入同一个口令；"
                               "口令忘了，密钥文件就打不开了。")
                    .arg(QDir::toNativeSeparators(file))
              : QStringLiteral("请输入导出密钥文件“%1”时设置的口令。").arg(QDir::toNativeSeparators(file)),
        this);
    intro->setWordWrap(true);
    passphrase = new QLineEdit(this);
    passphrase->setObjectName(QStringLiteral("passphrase"));
    passphrase->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("口令："), passphrase);
    if (twice) {
        again = new QLineEdit(this);
        again->setObjectName(QStringLiteral("again"));
        again->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("再输一次："), again);
    }
    strengthLabel = new QLabel(this);
    strengthLabel->setObjectName(QStringLiteral("strengthLabel"));
    // The strength line is always laid out but shown only for an export.
    strengthLabel->setVisible(twice);
    form->addRow(QString(), strengthLabel);
    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorLabel->setWordWrap(true);
    // Hidden until an attempt reports a wrong passphrase.
    errorLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    errorLabel->hide();
    form->addRow(QString(), errorLabel);
    okButton = Controls::button(this, "okButton", twice ? QStringLiteral("导出") : QStringLiteral("导入"));
    cancelButton = Controls::button(this, "cancelButton", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // check() runs on every edit of either field, keeping the button in step with the rules.
    connect(passphrase, &QLineEdit::textChanged, this, &PassphraseDialog::check);
    if (again)
        connect(again, &QLineEdit::textChanged, this, &PassphraseDialog::check);
    // A click goes to accepted(), not straight to accept(), so an attempt can run while the dialog
    // is still up.
    connect(okButton, &QToolButton::clicked, this, &PassphraseDialog::accepted);
    connect(cancelButton, &QToolButton::clicked, this, &QDialog::reject);
    Forms::keyboard(this, okButton);
    // Sets the button for the empty fields before the first keystroke.
    check();
}

QString PassphraseDialog::typed() const
{
    return passphrase->text();
}

// For an import any nonempty passphrase enables the button. For an export it needs
// KeyFile::strength above zero and both fields equal; the mismatch note appears only once the
// second field has text, so "abc" with an empty second field gives no note but a disabled button.
void PassphraseDialog::check()
{
    if (!m_twice) {
        okButton->setEnabled(!passphrase->text().isEmpty());
        return;
    }
    QString hint;
    const int level = KeyFile::strength(passphrase->text(), &hint);
    const bool same = passphrase->text() == again->text();
    strengthLabel->setText(QStringLiteral("强度：%1%2").arg(hint, same || again->text().isEmpty()
                                                                      ? QString()
                                                                      : QStringLiteral("；两次输入的口令不一样")));
    okButton->setEnabled(level > 0 && same);
}

void PassphraseDialog::setAttempt(std::function<void(const QString&)> attempt)
{
    m_attempt = std::move(attempt);
}

void PassphraseDialog::accepted()
{
    // Repeats the button's rule, so nothing that check() would refuse reaches the attempt.
    if (!okButton->isEnabled())
        return;
    if (m_attempt) {
        try {
            // When no exception escapes, the dialog is accepted below and typed() still returns
            // this passphrase.
            m_attempt(typed());
        } catch (const KeyFile::WrongPassphrase&) {
            // The file is named above; here only what to do.
            errorLabel->setText(QStringLiteral("口令不对，或文件已损坏：没有做任何改动。请检查口令后再输入一次。"));
            errorLabel->show();
            // Tall enough for the words, at the width the dialog has.
            layout()->activate();
            const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                              : layout()->totalSizeHint().height();
            if (needed > height())
                resize(width(), needed);
            // Selecting the old text lets the next passphrase replace it as it is typed.
            passphrase->selectAll();
            passphrase->setFocus();
            return;
        } catch (const std::exception& e) {
            // A StoreError carries its own message; any other exception gives its what() text.
            const auto* store = dynamic_cast<const StoreError*>(&e);
            m_failure = store ? store->message() : QString::fromUtf8(e.what());
            // The dialog ends rejected with failure() set, which the caller tells apart from a
            // plain cancel by failure() being nonempty.
            reject();
            return;
        }
    }
    // Reached with no attempt set, or after one that returned normally.
    accept();
}

namespace KeyTransfer {

bool exportKey(QWidget* parent)
{
    // Both flows need the global data module and do nothing without it.
    if (!dm)
        return false;
    // A file named for the day, in the documents folder where there is one.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Where no documents folder exists, the home folder is proposed instead.
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // The proposed name carries today's date as yyyy-MM-dd.
    const QString proposed = QDir(folder).filePath(
        QStringLiteral("quillet-key-%1.qkey").arg(Clock::today().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path =
        FileChooser::saveFile(parent, QStringLiteral("请选择密钥文件的保存位置:"), QStringLiteral("密钥文件 (*.qkey)"),
                              QStringLiteral("qkey"), proposed);
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return false;
    PassphraseDialog ask(true, path, parent);
    if (Modal::exec(&ask) != QDialog::Accepted)
        return false;
    const QString passphrase = ask.typed();
    // The passphrase is stretched on purpose (about a second): behind the progress window.
    LongTask::runToEnd(parent, QStringLiteral("正在加密密钥……"), [&](const LongTask::Work&) {
        Tdm own; // a worker thread reads through a data module of its own
        Accounts::exportKey(own, path, passphrase);
    });
    // Reached only after the task has returned; the message repeats the path and how the file is
    // used on the new machine.
    MsgBox::show({parent, kExportCaption,
                  QStringLiteral("密钥已导出到“%1”。请把它和备份一起保存（例如放在 U 盘或网盘里），并记住口令；"
                                 "在新电脑上恢复备份后，用“导入密钥…”导入它，网站密码就能打开了。")
                      .arg(QDir::toNativeSeparators(path)),
                  QMessageBox::Information, QMessageBox::Ok});
    return true;
}

bool importKey(QWidget* parent)
{
    if (!dm)
        return false;
    const QString path = FileChooser::openFile(parent, QStringLiteral("请选择导出的密钥文件:"),
                                               QStringLiteral("密钥文件 (*.qkey);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    // Shows why as a warning and returns false, so each refusal is a single return statement.
    const auto refused = [parent](const QString& why) {
        MsgBox::show({parent, kImportCaption, why, QMessageBox::Warning, QMessageBox::Ok});
        return false;
    };
    // A file that is not a whole key file is said before any passphrase is asked.
    try {
        // For a file that is not a whole key file, KeyFile::check raises StoreError; its message
        // is shown and no passphrase dialog opens.
        KeyFile::check(path);
    } catch (const StoreError& e) {
        return refused(e.message());
    }
    PassphraseDialog ask(false, path, parent);
    bool kept = false;
    // Each passphrase is tried while the dialog stays up: a wrong one is said there, for another try.
    ask.setAttempt([&](const QString& passphrase) {
        LongTask::runToEnd(&ask, QStringLiteral("正在打开密钥文件……"), [&](const LongTask::Work&) {
            Tdm own; // a worker thread reads through a data module of its own
            // kept records whether the file's key was taken and stays false when it was not.
            kept = Accounts::importKey(own, path, passphrase);
        });
    });
    if (Modal::exec(&ask) != QDialog::Accepted)
        return ask.failure().isEmpty() ? false : refused(ask.failure());
    // kept false means a key here already opens the passwords, which still counts as success.
    MsgBox::show({parent, kImportCaption,
                  kept ? QStringLiteral("密钥已导入，网站密码现在可以打开了。")
                       : QStringLiteral("这台电脑上已经有能打开这个数据库中网站密码的密钥，没有替换它。"),
                  QMessageBox::Information, QMessageBox::Ok});
    return true;
}

} // namespace KeyTransfer
