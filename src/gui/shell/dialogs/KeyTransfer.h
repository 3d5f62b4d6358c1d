#pragma once
// Moving the passwords' key to another machine: "导出密钥…" writes it to a file sealed with a
// passphrase the user types twice; "导入密钥…" brings it back from such a file, when it fits the
// database and no key here does.
#include <QDialog>
#include <QString>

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
    QToolButton* okButton;
    QToolButton* cancelButton;

    // The passphrase typed, once the dialog was accepted.
    QString typed() const;

private:
    void check();
    void accepted();
    bool m_twice;
};

namespace KeyTransfer {

// Asks where to write the key file and its passphrase, and writes it. Whether it was written.
bool exportKey(QWidget* parent);
// Asks for a key file and its passphrase, and keeps the key when it fits the database. Whether a key
// now here fits (brought now, or here already).
bool importKey(QWidget* parent);

} // namespace KeyTransfer
