// The chat group dialog.
#include "gui/shell/dialogs/Unit4.h"

#include "gui/widgets/Controls.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"

#include "QuilletConfig.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("互助QQ群"));
    setFixedSize(671, 337);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The side picture fills the left 249 pixels over the full height of the fixed-size dialog.
    Image1->setGeometry(0, 0, 249, 337);
    Image1->setPixmap(Controls::svgPixmap(QStringLiteral(":/pictures/dialogs/side.svg"), QSize(249, 337)));

    GroupBox1 = new QGroupBox(QStringLiteral("欢迎加入我们的QQ群"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(257, 8, 406, 321);
    // The group number comes from the build configuration.
    Label1 = new QLabel(QStringLiteral("群号：%1").arg(QLatin1String(QUILLET_QQ_GROUP)), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Starts from the label's own font, so only size and weight change.
    QFont big = Label1->font();
    big.setPixelSize(18);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setGeometry(16, 32, 220, 28);
    Image2 = new QLabel(GroupBox1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(Controls::svgPixmap(QStringLiteral(":/pictures/dialogs/qqsmall.svg"), QSize()));
    Image2->setGeometry(240, 34, 64, 24);
    // The hand cursor and the event filter make this picture act as a button; a QLabel has no
    // click signal.
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->installEventFilter(this);
    Image3 = new QLabel(GroupBox1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(Controls::svgPixmap(QStringLiteral(":/pictures/dialogs/qqbig.svg"), QSize()));
    Image3->setGeometry(8, 100, 390, 190);
    Forms::keyboard(this);
}

void TForm4::Image2Click()
{
    MsgBox::notice(this, QStringLiteral("请打开QQ软件，搜索左侧的群号申请加入哦!"));
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // A left-button release over Image2 counts as a click; the event is still passed on, so the
    // label handles it as usual.
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Image2Click();
    return QDialog::eventFilter(watched, event);
}
