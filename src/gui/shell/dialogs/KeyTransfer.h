#pragma once
// Moving the passwords' key to another machine: "导出密钥…" writes it to a file sealed with a
// passphrase the user types twice; "导入密钥…" brings it back from such a file, when it fits the
// database and no key here does.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// Asks for a passphrase: twice with a strength hint for an export, once for an import.
class PassphraseDialog : public QDialog
{
    Q_OBJECT
public:
    PassphraseDialog(bool twice, const QString& file, QWidget* parent = nullptr);

    QLineEdit* passphrase;
    QLineEdit* again; // null for an import
    QLabel* strengthLabel;
    QLabel* errorLabel; // why the last passphrase did not open the file
    QToolButton* okButton;
    QToolButton* cancelButton;

    // The passphrase typed, once the dialog was accepted.
    QString typed() const;
    // Hands each passphrase the user confirms to attempt before the dialog closes: a
    // KeyFile::WrongPassphrase it raises is said in the dialog, which stays open for another try;
    // another error it raises ends the dialog, rejected, and is kept in failure().
    void setAttempt(std::function<void(const QString&)> attempt);
    // What ended the dialog when an attempt failed for good; empty otherwise.
    QString failure() const { return m_failure; }

private:
    void check();
    void accepted();
    bool m_twice;
    std::function<void(const QString&)> m_attempt;
    QString m_failure;
};

namespace KeyTransfer {

// Asks where to write the key file and its passphrase, and writes it. Whether it was written.
bool exportKey(QWidget* parent);
// Asks for a key file and its passphrase, and keeps the key when it fits the database. Whether a key
// now here fits (brought now, or here already).
bool importKey(QWidget* parent);

} // namespace KeyTransfer
