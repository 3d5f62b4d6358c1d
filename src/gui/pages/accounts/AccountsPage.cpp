// The accounts page.
#include "gui/pages/accounts/AccountsPage.h"

#include "core/accounts/Accounts.h"
#include "core/accounts/Categories.h"
#include "core/store/Secrets.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "gui/pages/accounts/Unit2.h"
#include "gui/pages/accounts/mysetlb.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/StrGrid.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

AccountsPage::AccountsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    auto* row = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    lb1 = new QListWidget(this);
    lb1->setObjectName(QStringLiteral("lb1"));
    lb1->setFixedWidth(160);
    sb17 = Controls::button(this, "sb17", QStringLiteral("类别维护"), 160, true);
    left->addWidget(lb1, 1);
    left->addWidget(sb17);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    dg1 = new StrGrid(this, "dg1",
                      {QStringLiteral("序号"), QStringLiteral("网站名称"), QStringLiteral("网址"),
                       QStringLiteral("注册用户名"), QStringLiteral("密码"), QStringLiteral("所属类别"),
                       QStringLiteral("备注")},
                      {64, 87, 160, 102, 90, 64, 64});
    right->addWidget(dg1, 1);
    accountOps = new QTabWidget(this);
    accountOps->setObjectName(QStringLiteral("accountOps"));
    auto* ops = new QWidget(accountOps);
    auto* opsRow = new QHBoxLayout(ops);
    SpeedButton9 = Controls::button(ops, "SpeedButton9", QStringLiteral("新增账号"), 120, true);
    SpeedButton10 = Controls::button(ops, "SpeedButton10", QStringLiteral("删除选中行数据"), 120, true);
    SpeedButton11 = Controls::button(ops, "SpeedButton11", QStringLiteral("修改选中行数据"), 120, true);
    opsRow->addWidget(SpeedButton9);
    opsRow->addWidget(SpeedButton10);
    opsRow->addWidget(SpeedButton11);
    opsRow->addStretch(1);
    accountOps->addTab(ops, QStringLiteral("基本操作"));
    accountOps->setFixedHeight(72);
    right->addWidget(accountOps);
    row->addLayout(right, 1);

    ErrorReport::connect(lb1, &QListWidget::itemSelectionChanged, this, &AccountsPage::lb1Click);
    ErrorReport::connect(sb17, &QToolButton::clicked, this, &AccountsPage::sb17Click);
    ErrorReport::connect(SpeedButton9, &QToolButton::clicked, this, &AccountsPage::SpeedButton9Click);
    ErrorReport::connect(SpeedButton10, &QToolButton::clicked, this, &AccountsPage::SpeedButton10Click);
    ErrorReport::connect(SpeedButton11, &QToolButton::clicked, this, &AccountsPage::SpeedButton11Click);
    ErrorReport::connect(dg1, &StrGrid::cellDoubleClicked, this, &AccountsPage::SpeedButton11Click);
}

void AccountsPage::readlb()
{
    // The blocker keeps clear, addItems and setCurrentRow from sending itemSelectionChanged, which
    // would call lb1Click while the list is half built.
    const QSignalBlocker quiet(lb1);
    lb1->clear();
    lb1->addItems(Categories::titles(*dm));
    lb1->setCurrentRow(-1);
}

QString AccountsPage::chosenCategory() const
{
    const QListWidgetItem* item = lb1->currentItem();
    // A current item can be deselected; only a selected item counts as chosen.
    return (item && item->isSelected()) ? item->text() : QString();
}

void AccountsPage::lb1Click()
{
    const QString sel = chosenCategory();
    if (!Tmylib::trim(sel).isEmpty())
        listitem(sel);
}

void AccountsPage::listitem(const QString& sel)
{
    const QString title = Tmylib::trim(sel);
    if (title.isEmpty())
        return;
    // The grid always keeps at least two rows, even for a category with no accounts. With three
    // accounts it gets four rows.
    dg1->clearData();
    dg1->setRowCountAll(2);
    const QList<Account> accounts = Accounts::inCategory(*dm, title);
    if (!accounts.isEmpty())
        dg1->setRowCountAll(int(accounts.size()) + 1);
    for (int i = 0; i < accounts.size(); ++i) {
        const Account& a = accounts[i];
        // The cells are in the order of the headers from the second column on. Column 0, 序号, is
        // left to numberRows.
        const QStringList cells = {a.webname, a.weburl, a.regname, a.pass, a.lb, a.dem};
        for (int c = 0; c < cells.size(); ++c)
            dg1->setCell(c + 1, i + 1, cells[c]);
    }
    // Column 6 is 备注, widened here.
    dg1->setColWidth(6, 350);
    dg1->numberRows();
    // The check runs after every listing, but the notice appears only once.
    tellOnceIfKeyDoesNotFit();
}

void AccountsPage::tellOnceIfKeyDoesNotFit()
{
    // Being static, the flag holds for the whole run and is shared by every AccountsPage.
    static bool told = false;
    if (told || Accounts::keyFits(*dm))
        return;
    told = true;
    MsgBox::notice(
        this, QStringLiteral("本机没有与这个数据库相符的密钥（数据库可能来自另一台电脑），网站密码无法解密，"
                             "显示为“%1”。修改账号时，未改动的密码保持原样；新的或修改过的密码要等密钥找回后才能保存。\n\n"
                             "找回密钥：在原来的电脑上用“系统设置 → 导出密钥…”把密钥导出到文件，再在这台电脑上用"
                             "“系统设置 → 导入密钥…”（“备份与恢复”中也有）导入它。")
                  .arg(Secrets::undecryptable()));
}

void AccountsPage::resetKey()
{
    const QString caption = QStringLiteral("重新设置密钥");
    // A key that already fits is never replaced; the user is only told so.
    if (Accounts::keyFits(*dm)) {
        MsgBox::show({this, caption, QStringLiteral("本机的密钥与这个数据库相符，网站密码都能打开，不需要重新设置。"),
                      QMessageBox::Information, QMessageBox::Ok});
        return;
    }
    const auto answer = MsgBox::show(
        {this, caption,
         QStringLiteral(
             "重新设置密钥后，数据库中原有的网站密码将一直无法打开（除非找回原来的密钥后再把它们逐个改回），"
             "以后保存的密码使用新的密钥。\n\n如果原来的密钥还能找回，请先不要重新设置。确定要重新设置密钥吗？"),
         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No});
    // Any answer but Yes, closing the box included, leaves the key alone.
    if (answer != QMessageBox::Yes)
        return;
    Accounts::resetKey(*dm);
    // keyPlace is either the word secret-service, which means the system's password store, or else
    // a file path, which is shown as it is.
    const QString place = Secrets::keyPlace();
    MsgBox::show({this, caption,
                  QStringLiteral("已设置新的密钥（保存在%1）。现在可以保存新的密码了。")
                      .arg(place == QLatin1String("secret-service") ? QStringLiteral("系统的密码库中")
                                                                    : QStringLiteral("文件 %1 中").arg(place)),
                  QMessageBox::Information, QMessageBox::Ok});
}

void AccountsPage::sb17Click()
{
    {
        Tsetlb dialog(this);
        dialog.myini();
        Modal::exec(&dialog);
    }
    readlb();
}

// whatdo 1 adds an account and 2 edits one. The edit dialog opens only when readini finds the
// account webname.
void AccountsPage::openEditor(int whatdo, const QString& webname)
{
    TForm2 editor(this);
    editor.whatdo = whatdo;
    editor.sb9->setText(whatdo == 1 ? QStringLiteral("确定增加") : QStringLiteral("确定修改"));
    editor.setini();
    editor.readlb();
    if (whatdo == 1 || editor.readini(webname))
        Modal::exec(&editor);
}

void AccountsPage::SpeedButton9Click()
{
    // With no categories there is nothing to file an account under, so category maintenance opens
    // instead of the editor.
    if (lb1->count() == 0) {
        MsgBox::notice(this,
                       QStringLiteral("您尚未建立账号所属的类别，请先点击左侧的类别维护建立一些类别后再来增加吧!"));
        sb17Click();
        return;
    }
    // The category is taken before the editor opens, so the same category is listed again
    // afterwards. With none chosen, listitem leaves the grid as it is.
    const QString sel = chosenCategory();
    openEditor(1, QString());
    listitem(sel);
}

void AccountsPage::SpeedButton10Click()
{
    // Column 1 holds the website name, and that name is what the account is removed by.
    const QString name = Tmylib::trim(dg1->currentCell(1));
    if (name.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("没有选定任何数据哦"));
        return;
    }
    if (!MsgBox::confirm(this, QStringLiteral("确定要删除选定行数据吗?")))
        return;
    Accounts::remove(*dm, name);
    listitem(chosenCategory());
    MsgBox::notice(this, QStringLiteral("删除完毕"));
}

void AccountsPage::SpeedButton11Click()
{
    // The name is trimmed only for the blank check. The editor gets it as the grid holds it.
    const QString name = dg1->currentCell(1);
    if (Tmylib::trim(name).isEmpty()) {
        MsgBox::notice(this, QStringLiteral("没有选定任何数据哦"));
        return;
    }
    openEditor(2, name);
    listitem(chosenCategory());
}
