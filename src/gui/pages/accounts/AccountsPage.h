#pragma once
// The accounts page: the category list, the accounts of the chosen category and their commands.
#include <QWidget>

class QListWidget;
class QTabWidget;
class QToolButton;
class StrGrid;

class AccountsPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountsPage(QWidget* parent = nullptr);

    QListWidget* lb1;
    QToolButton* sb17;
    StrGrid* dg1;
    QTabWidget* accountOps;
    QToolButton* SpeedButton9;
    QToolButton* SpeedButton10;
    QToolButton* SpeedButton11;

    // Fills lb1 with the category titles, none chosen.
    void readlb();
    // Fills dg1 with the accounts of the chosen category.
    void lb1Click();
    // Fills dg1 with the accounts of category sel; a blank sel leaves the grid as it is.
    void listitem(const QString& sel);
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void sb17Click();
    // "重新设置密钥": when no key kept here fits the database, starts over with a new key after a
    // confirmation that the old passwords stay unreadable; a key that fits is never replaced.
    void resetKey();

private:
    // The title of the chosen item of lb1, or an empty text.
    QString chosenCategory() const;
    // Tells the user, once in a run, that the passwords cannot be decrypted with this machine's key.
    void tellOnceIfKeyDoesNotFit();
    // Opens the account editor; in edit mode for the account named webname.
    void openEditor(int whatdo, const QString& webname);
};
