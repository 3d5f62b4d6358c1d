// The donation dialog.
#include "gui/shell/dialogs/Unit5.h"

#include "gui/widgets/Controls.h"
#include "gui/widgets/Forms.h"

#include <QGroupBox>
#include <QLabel>

TForm5::TForm5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("爱心赞助"));
    setFixedSize(491, 380);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 249, 380);
    // The side picture fills the left 249 pixels at the full 380-pixel height of the fixed dialog.
    Image1->setPixmap(Controls::svgPixmap(QStringLiteral(":/pictures/dialogs/side.svg"), QSize(249, 380)));

    GroupBox1 = new QGroupBox(QStringLiteral("爱心赞助"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(257, 8, 226, 364);
    Image2 = new QLabel(GroupBox1);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Rendered at the same 160×136 as its geometry, so it is drawn unscaled.
    Image2->setPixmap(Controls::svgPixmap(QStringLiteral(":/pictures/dialogs/pay.svg"), QSize(160, 136)));
    Image2->setGeometry(33, 30, 160, 136);
    Label1 = new QLabel(QStringLiteral("Quillet 是免费软件。如果它帮你管好了账号、记清了每一笔收入，"
                                       "欢迎扫一扫上面的图案，随意赞助，支持我们继续改进它。谢谢你的爱心！"),
                        GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // The label starts at 180, below the picture's bottom edge at 30 + 136 = 166.
    Label1->setGeometry(14, 180, 198, 160);
    // Top alignment keeps short text from floating to the middle of the 160-pixel-high box.
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setStyleSheet(QStringLiteral("color: #1f8f3a; font-weight: bold;"));
    Forms::keyboard(this);
}
