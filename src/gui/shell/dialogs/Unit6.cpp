// The about dialog.
#include "gui/shell/dialogs/Unit6.h"

#include "gui/widgets/Controls.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/OpenUrl.h"

#include "QuilletConfig.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

TForm6::TForm6(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(QStringLiteral("关于本软件"));
    setFixedSize(417, 312);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 417, 225);
    // With scaled contents the pixmap is stretched to the label, which here has the same 417×225
    // size.
    Image1->setScaledContents(true);
    Image1->setPixmap(Controls::svgPixmap(QStringLiteral(":/pictures/dialogs/about.svg"), QSize(417, 225)));

    RzLabel1 = new QLabel(this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel1->setText(QStringLiteral("Quillet"));
    // Starts from the dialog's font, so the name follows the application font apart from size and
    // weight.
    QFont name = font();
    name.setPixelSize(24);
    name.setBold(true);
    RzLabel1->setFont(name);
    // The transparent background lets the picture beneath show around the text.
    RzLabel1->setStyleSheet(QStringLiteral("color: #2fbf4a; background: transparent;"));
    auto* shadow = new QGraphicsDropShadowEffect(RzLabel1);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(3);
    shadow->setColor(QColor(0, 0, 0, 160));
    // The shadow was created as a child of the label, which now draws with it.
    RzLabel1->setGraphicsEffect(shadow);
    // Sizes the label to its enlarged text before placing it, so nothing is clipped.
    RzLabel1->adjustSize();
    RzLabel1->move(24, 24);

    Label1 = new QLabel(QStringLiteral("Quillet 开发组 · 2026 年 12 月完成于上海"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 236, 385, 18);
    Label2 = new QLabel(QStringLiteral(QUILLET_WEBSITE_URL), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 258, 385, 18);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setStyleSheet(QStringLiteral("color: #1a5fb4; text-decoration: underline;"));
    // A QLabel has no click signal; eventFilter below turns a left-button release into
    // Label2Click.
    Label2->installEventFilter(this);
    SpeedButton1 = Controls::button(this, "SpeedButton1", QStringLiteral("逛逛我们的网店"), 140);
    SpeedButton1->move(16, 280);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm6::SpeedButton1Click);
    Forms::keyboard(this);
}

void TForm6::Label2Click()
{
    OpenUrl::openOrSay(this, QUrl(QStringLiteral(QUILLET_WEBSITE_URL)));
}

void TForm6::SpeedButton1Click()
{
    OpenUrl::openOrSay(this, QUrl(QStringLiteral(QUILLET_SHOP_URL)));
}

bool TForm6::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on after the click is handled, so the label still receives it.
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Label2Click();
    return QDialog::eventFilter(watched, event);
}
