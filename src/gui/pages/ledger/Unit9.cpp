// The income source list dialog.
#include "gui/pages/ledger/Unit9.h"

#include "core/ledger/Sources.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/StrGrid.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

Tnewlb::Tnewlb(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Tnewlb"));
    setWindowTitle(QStringLiteral("收入类别维护"));
    setFixedSize(428, 225);

    ag1 = new StrGrid(this);
    ag1->setObjectName(QStringLiteral("ag1"));
    ag1->setColCount(2);
    ag1->setColWidth(0, 64);
    ag1->setColWidth(1, 173);
    // setCell takes the column first and the row second, so row 0 holds the two headers.
    ag1->setCell(0, 0, QStringLiteral("序号"));
    ag1->setCell(1, 0, QStringLiteral("类别名称"));
    ag1->setFixedWidth(257);

    SpeedButton1 = Controls::button(this, "SpeedButton1", QStringLiteral("删除选定行"), 110);

    auto* right = new QVBoxLayout;
    right->addWidget(SpeedButton1);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ag1);
    layout->addLayout(right, 1);

    ErrorReport::connect(SpeedButton1, &QToolButton::clicked, this, &Tnewlb::SpeedButton1Click);
    Forms::keyboard(this);
}

void Tnewlb::readlb()
{
    ag1->clearData();
    const QStringList names = Sources::names(*dm);
    // One row goes to the header, with at least two rows in all, so an empty list still shows one
    // blank row: 0 names give 2 rows and 3 names give 4.
    ag1->setRowCountAll(qMax(2, int(names.size()) + 1));
    for (int i = 0; i < names.size(); ++i)
        ag1->setCell(1, i + 1, names[i]);
    ag1->numberRows();
}

void Tnewlb::SpeedButton1Click()
{
    // The name comes from column 1 of the current row, so a blank row gives empty text and the
    // notice.
    const QString name = Tmylib::trim(ag1->currentCell(1));
    if (name.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("没有选定任何内容，无法删除"));
        return;
    }
    if (!MsgBox::confirm(this, QStringLiteral("确定要删除选定行数据吗?")))
        return;
    Sources::remove(*dm, name);
    // The grid is refilled before the message appears, so the deleted name is already gone when
    // the user reads it.
    readlb();
    MsgBox::notice(this, QStringLiteral("删除完毕"));
}
