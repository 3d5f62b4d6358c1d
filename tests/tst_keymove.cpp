// Moving the passwords' key on a desktop with a secret store: GNOME Keyring on a private bus of the
// test's own, the windows used in the order a user uses them (the backup dialog's key line, the
// accounts page), then the key brought in through the import offered after a restore and through
// the menu, each round with a key of its own.
#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/store/Backups.h"
#include "core/store/KeyFile.h"
#include "core/store/Secrets.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "gui/shell/Unit1.h"
#include "gui/shell/dialogs/BackupDialog.h"
#include "gui/shell/dialogs/KeyTransfer.h"
#include "gui/widgets/StrGrid.h"
#include "support/Keyring.h"
#include "support/Seams.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

constexpr int kRounds = 10;
const QString kPassphrase = QStringLiteral("Green-Teapot-2026!");

// The passwords of the other machine's accounts: as typed there, read back exactly here.
const QStringList kPasswords = {"ascii-Pw-1", "中文密码二", "emoji 🍵 3", QString(50, QChar(0x5bc6))};

// A key of round r, unlike every other round's.
QByteArray keyOfRound(int r)
{
    return QByteArray(32, char(0x40 + r));
}

// Statements that make the file at path hold the other machine's accounts, sealed with theirs.
QStringList otherMachinesAccounts(const QByteArray& theirs)
{
    QStringList sql{"DELETE FROM keycheck", "DELETE FROM reginfo",
                    "INSERT INTO keycheck (value) VALUES ('" + Secrets::checkValue(theirs) + "')"};
    for (int i = 0; i < kPasswords.size(); ++i)
        sql << QStringLiteral("INSERT INTO reginfo (webname, weburl, regname, pass, lb, dem) VALUES "
                              "('站%1', 'http://site%1.test', 'user', '%2', '网赚', '')")
                   .arg(i)
                   .arg(Secrets::seal(kPasswords[i], theirs));
    return sql;
}

// What the user does in the passphrase dialog: types the passphrase and presses 导入; with
// wrongFirst, a wrong one first, which the dialog says and keeps itself open for.
std::function<int(QDialog*)> typePassphrase(bool wrongFirst)
{
    return [wrongFirst](QDialog* d) {
        auto* ask = qobject_cast<PassphraseDialog*>(d);
        if (!ask)
            return int(QDialog::Rejected);
        ask->show();
        if (wrongFirst) {
            QTest::keyClicks(ask->passphrase, "Green-Teapot-2025!");
            userClick(ask->okButton);
            if (!ask->isVisible() || !ask->errorLabel->text().startsWith(QStringLiteral("口令不对")))
                QTest::qFail("a wrong passphrase was not said in the dialog", __FILE__, __LINE__);
            ask->passphrase->clear();
        }
        QTest::keyClicks(ask->passphrase, kPassphrase);
        userClick(ask->okButton);
        return ask->result();
    };
}

} // namespace

class TestKeyMove : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void offeredAfterARestore_afterTheWindowUsedTheKeychain();
    void throughTheMenu_afterTheWindowUsedTheKeychain();

private:
    // The window's thread asks the secret store, as a user's first screens do: the backup
    // dialog's key line, then the accounts page listing the passwords.
    void useTheKeychainFromTheWindow(TForm1& w);
    void passwordsReadBack();
    std::unique_ptr<PrivateKeyring> m_keyring;
};

void TestKeyMove::initTestCase()
{
    m_keyring = std::make_unique<PrivateKeyring>();
    if (!m_keyring->running())
        QSKIP(qPrintable(m_keyring->why()));
}

void TestKeyMove::cleanup()
{
    Clock::reset();
    Secrets::forgetKey();
}

void TestKeyMove::useTheKeychainFromTheWindow(TForm1& w)
{
    {
        BackupDialog dialog(&w);
        QVERIFY(!dialog.keyNote->text().isEmpty());
    }
    userClick(w.ToolButton11);
    auto* list = ui<QListWidget>(w, "lb1");
    const auto items = list->findItems("网赚", Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    list->setCurrentItem(items.first());
}

void TestKeyMove::passwordsReadBack()
{
    Secrets::forgetKey();
    QCOMPARE(Secrets::keyPlace(), QString("secret-service"));
    for (int i = 0; i < kPasswords.size(); ++i)
        QCOMPARE(Accounts::find(*dm, QStringLiteral("站%1").arg(i))->pass, kPasswords[i]);
}

void TestKeyMove::offeredAfterARestore_afterTheWindowUsedTheKeychain()
{
    for (int r = 0; r < kRounds; ++r) {
        FreshDatabase db;
        Categories::add(db.dm(), "网赚");
        Accounts::add(db.dm(), {"本机", "http://mine.test", "me", "mine", "网赚", ""});
        // A copy made on the other machine, and its key exported there.
        const QByteArray theirs = keyOfRound(r);
        const QString folder = Backups::defaultFolder(Tdm::dbPath());
        const Backups::Copy copy = Backups::make(Tdm::dbPath(), folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        rawExec(copy.path, otherMachinesAccounts(theirs));
        QTemporaryDir stick;
        const QString keyPath = stick.filePath("quillet-key.qkey");
        KeyFile::write(keyPath, theirs, kPassphrase);
        Clock::set(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        Secrets::forgetKey();

        MsgRecorder boxes; // 是 to the restore, 是 to the offered import, then the notices
        RestartRecorder restarts;
        ChooserAnswer chooser(keyPath);
        ModalScript modal(typePassphrase(r % 2 == 0));
        TForm1 w;
        useTheKeychainFromTheWindow(w);
        BackupDialog dialog(&w);
        for (int i = 0; i < dialog.copies->topLevelItemCount(); ++i)
            if (dialog.copies->topLevelItem(i)->data(0, Qt::UserRole).toString() == copy.path)
                dialog.copies->setCurrentItem(dialog.copies->topLevelItem(i));
        userClick(dialog.restoreChosen);
        const QStringList said = boxes.texts();
        QVERIFY2(said.size() >= 3 && said.contains(QStringLiteral("密钥已导入，网站密码现在可以打开了。")),
                 qPrintable(said.join(" | ")));
        QCOMPARE(restarts.requested.size(), 1);
        passwordsReadBack();
    }
}

void TestKeyMove::throughTheMenu_afterTheWindowUsedTheKeychain()
{
    for (int r = 0; r < kRounds; ++r) {
        FreshDatabase db;
        Categories::add(db.dm(), "网赚");
        // The database as a restore left it: the other machine's accounts and key check.
        const QByteArray theirs = keyOfRound(kRounds + r);
        rawExec(Tdm::dbPath(), otherMachinesAccounts(theirs));
        QTemporaryDir stick;
        const QString keyPath = stick.filePath("quillet-key.qkey");
        KeyFile::write(keyPath, theirs, kPassphrase);
        Secrets::forgetKey();

        MsgRecorder boxes;
        ChooserAnswer chooser(keyPath);
        ModalScript modal(typePassphrase(r % 2 == 1));
        TForm1 w;
        useTheKeychainFromTheWindow(w);
        if (r == 0) {
            // The accounts page says how to bring the key.
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY2(boxes.texts()[0].contains("导入密钥…") && boxes.texts()[0].contains("备份与恢复"),
                     qPrintable(boxes.texts()[0]));
        }
        QVERIFY(userChoose(w.importKeyAction));
        QVERIFY2(boxes.texts().contains(QStringLiteral("密钥已导入，网站密码现在可以打开了。")),
                 qPrintable(boxes.texts().join(" | ")));
        // The page shown opens them at once.
        for (int i = 0; i < kPasswords.size(); ++i)
            QCOMPARE(ui<StrGrid>(w, "dg1")->cell(4, i + 1), kPasswords[i]);
        passwordsReadBack();
    }
}

QTEST_MAIN(TestKeyMove)
#include "tst_keymove.moc"
