// The notifier's popup window.
#include "gui/widgets/notifier/MsgFrm.h"

#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/OpenUrl.h"
#include "gui/widgets/Platform.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {
// A picture of ours at its own pixel size: the pictures decide the popup's size.
QLabel* pictureLabel(QWidget* parent, const char* name, const QString& file, const QPoint& at)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // The picture is drawn at its natural size, and the label takes that size in logical pixels,
    // so on a high-density screen the picture is not doubled. Each label stays hidden until a
    // style shows it as the background or a message kind shows it as its icon.
    const QPixmap pixmap = Controls::svgPixmap(QStringLiteral(":/pictures/notifier/%1.svg").arg(file), QSize());
    label->setPixmap(pixmap);
    label->setGeometry(QRect(at, pixmap.deviceIndependentSize().toSize()));
    label->hide();
    return label;
}

void setColour(QLabel* label, const QColor& colour)
{
    // QLabel draws its text in the WindowText role, so only that colour of the label's own palette
    // copy is changed.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QFont songti(int pointSize, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    // The families are tried in order, so the later names stand in where the first font is not
    // installed.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}
} // namespace

MsgShared& TMsgForm::shared()
{
    // One MsgShared serves every popup. It is made on the first call. Show() fills it before each
    // popup is built, so the constructor and showStyled read the values of the popup now being
    // made.
    static MsgShared s;
    return s;
}

// A Wayland compositor gives the keyboard to every new window of its own and places it where it
// likes; a popup of a window of the program's is never given the keyboard and sits where the
// program puts it, relative to that window. So there the popup is one.
TMsgForm::TMsgForm()
    : QWidget(nullptr, (Platform::nativeWayland() ? Qt::ToolTip : Qt::Tool) | Qt::FramelessWindowHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TMsgForm"));
    // Together with WindowDoesNotAcceptFocus, this keeps the keyboard in whatever window the user
    // is typing in. WA_DeleteOnClose makes every close() from a timer or a click delete the popup.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // A size to start with: showStyled resizes the popup to its background picture.
    resize(256, 165);

    M_Image2 = pictureLabel(this, "M_Image2", QStringLiteral("xpblue"), {1, 0});
    M_Image1 = pictureLabel(this, "M_Image1", QStringLiteral("contracted"), {1, 0});
    M_image3 = pictureLabel(this, "M_image3", QStringLiteral("newmsn"), {0, 0});
    M_Image4 = pictureLabel(this, "M_Image4", QStringLiteral("qq"), {0, 0});
    imgError = pictureLabel(this, "imgError", QStringLiteral("error"), {2, 20});
    imgInfo = pictureLabel(this, "imgInfo", QStringLiteral("info"), {2, 20});
    imgWarning = pictureLabel(this, "imgWarning", QStringLiteral("warning"), {2, 20});

    L_Caption = new QLabel(this);
    L_Caption->setObjectName(QStringLiteral("L_Caption"));
    L_Caption->setGeometry(39, 3, 68, 16);
    L_Caption->setAlignment(Qt::AlignCenter);
    L_AppName = new QLabel(this);
    L_AppName->setObjectName(QStringLiteral("L_AppName"));
    L_AppName->setGeometry(171, 139, 65, 12);
    QFont appNameFont = L_AppName->font();
    appNameFont.setBold(true);
    L_AppName->setFont(appNameFont);
    L_Msg = new QLabel(this);
    L_Msg->setObjectName(QStringLiteral("L_Msg"));
    L_Msg->setGeometry(9, 56, 240, 65);
    L_Msg->setWordWrap(true);
    // Plain text, so a message containing angle brackets reads as written instead of being taken
    // as markup.
    L_Msg->setTextFormat(Qt::PlainText);
    L_Msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_Msg->setCursor(Qt::PointingHandCursor);
    sb1 = new QToolButton(this);
    sb1->setObjectName(QStringLiteral("sb1"));
    sb1->setText(QStringLiteral("参加秒杀"));
    sb1->setAutoRaise(true);
    sb1->setFocusPolicy(Qt::NoFocus);
    sb1->setGeometry(8, 127, 97, 26);
    sb1->hide();
    connect(sb1, &QToolButton::clicked, this, &TMsgForm::sb1Click);
    // Only the labels are filtered, so presses and releases on pictures and text reach
    // eventFilter. sb1 is a tool button and handles its own click.
    for (QWidget* w : findChildren<QLabel*>())
        w->installEventFilter(this);
    installEventFilter(this);

    // Creation, as the popup is made.
    const MsgShared& s = shared();
    L_Msg->setFont(s.infoFont);
    setColour(L_Msg, s.infoColor);
    L_Caption->setFont(s.captionFont);
    setColour(L_Caption, s.captionColor);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The popup starts off screen, to the left and below the bottom, and stays out of sight until
    // appear() places it.
    move(-300, (screen ? screen->geometry().height() : 0) + 300);
    L_AppName->setText(QApplication::applicationDisplayName());
    tmFadeIn = new QTimer(this);
    tmFadeIn->setInterval(15);
    tmFadeOut = new QTimer(this);
    tmFadeOut->setInterval(15);
    tmDelay = new QTimer(this);
    tmDelay->setInterval(5000);
    connect(tmFadeIn, &QTimer::timeout, this, &TMsgForm::tmFadeInTimer);
    connect(tmDelay, &QTimer::timeout, this, &TMsgForm::tmDelayTimer);
    connect(tmFadeOut, &QTimer::timeout, this, &TMsgForm::tmFadeOutTimer);
    // The slide-in timer runs from construction. DesktopNotice::send stops it, and showInstead
    // restarts it if the desktop refuses the message.
    tmFadeIn->start();
    FormClicked = false;
    // The starting position is at least 300 pixels down. Until a real press is recorded,
    // FormClick's close-corner test (y from 1 to 20) therefore fails.
    shared().press = pos();
}

TMsgForm::~TMsgForm()
{
    tmFadeIn->stop();
    tmDelay->stop();
    tmFadeOut->stop();
}

void TMsgForm::setMsg(const QString& msg)
{
    FMsg = msg;
    L_Msg->setText(msg);
}

void TMsgForm::setMsgKind(MsgTypes::TMsgKind kind)
{
    FMsgKind = kind;
    // At most one of the three icons shows, the one matching the kind.
    imgError->setVisible(kind == MsgTypes::mkError);
    imgWarning->setVisible(kind == MsgTypes::mkWarning);
    imgInfo->setVisible(kind == MsgTypes::mkInfo);
}

void TMsgForm::setMsgPos(MsgTypes::TShowPos pos)
{
    FMsgPos = pos;
}

void TMsgForm::setAppame(const QString& name)
{
    // An empty name falls back to the application's display name.
    FAppName = name.isEmpty() ? QApplication::applicationDisplayName() : name;
    L_AppName->setText(FAppName);
}

void TMsgForm::setMyurl(const QString& url)
{
    Fmyurl = url;
    // The address appears as the message's tooltip. The click that opens it is L_MsgClick.
    L_Msg->setToolTip(url);
}

void TMsgForm::showStyled(MsgTypes::TMsgStyle style, int delaySeconds)
{
    const MsgShared& s = shared();
    QLabel* background = nullptr;
    // Each style shows its own picture behind the labels, places the labels on it, sizes the
    // window to the picture, and sets IsRoundForm, which appear() uses to round the corners.
    switch (style) {
    case MsgTypes::msXpBlue: {
        background = M_Image2;
        L_AppName->move(10, 3);
        QFont name = s.captionFont;
        // The caption font's size is kept, and only its families are swapped for the songti ones.
        name.setFamilies(songti(10, false).families());
        name.setBold(true);
        L_AppName->setFont(name);
        setColour(L_AppName, Qt::black);
        L_Caption->move(48, 30);
        L_Caption->setFont(songti(10, true));
        setColour(L_Caption, Qt::black);
        L_Msg->setGeometry(5, 60, 192, 90);
        resize(M_Image2->pixmap().deviceIndependentSize().toSize());
        IsRoundForm = true;
        break;
    }
    case MsgTypes::msContracted: {
        background = M_Image1;
        L_AppName->move(12, 6);
        setColour(L_AppName, Qt::black);
        L_Caption->move(48, 30);
        QFont f = s.captionFont;
        f.setPointSize(10);
        L_Caption->setFont(f);
        L_Msg->setGeometry(9, 55, 180, 100);
        resize(M_Image1->pixmap().deviceIndependentSize().toSize() + QSize(1, 1));
        IsRoundForm = true;
        break;
    }
    case MsgTypes::MsNewMsn: {
        background = M_image3;
        M_image3->move(M_image3->x(), 0);
        L_AppName->move(25, 7);
        setColour(L_AppName, Qt::black);
        L_AppName->hide();
        L_Caption->move(36, 6);
        L_Caption->setFont(songti(10, true));
        setColour(L_Caption, Qt::black);
        L_Msg->setGeometry(9, 50, 180, 45);
        resize(M_image3->pixmap().deviceIndependentSize().toSize() + QSize(1, 1));
        IsRoundForm = false;
        break;
    }
    case MsgTypes::MsQQ: {
        background = M_Image4;
        M_Image4->move(M_Image4->x(), 0);
        L_AppName->move(150, 130);
        L_AppName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setColour(L_AppName, Qt::black);
        L_Caption->move(40, 3);
        L_Caption->setFont(songti(12, true));
        setColour(L_Caption, Qt::white);
        L_Msg->setGeometry(9, 56, 240, 65);
        resize(M_Image4->pixmap().deviceIndependentSize().toSize() + QSize(1, 1));
        IsRoundForm = false;
        break;
    }
    }
    background->show();
    // lower() puts the background under every label drawn on it.
    background->lower();
    // The caption and application lines take the width their text needs.
    L_Caption->adjustSize();
    L_AppName->adjustSize();

    // A message longer than its place makes the place, and the window, taller by what is missing.
    const int needed =
        QFontMetrics(L_Msg->font()).boundingRect(QRect(0, 0, L_Msg->width(), 0), Qt::TextWordWrap, FMsg).height();
    if (needed > L_Msg->height()) {
        const int extra = needed - L_Msg->height();
        L_Msg->resize(L_Msg->width(), L_Msg->height() + extra);
        resize(width(), height() + extra);
    }

    // Seconds become the wait before closing, for example 5 becomes 5000 ms. tmDelay starts only
    // once the slide-in has arrived.
    tmDelay->setInterval(delaySeconds * 1000);
    appear();
}

QWidget* TMsgForm::anchorWindow() const
{
    // The active window comes first, unless it is this popup or another one.
    if (QWidget* active = QApplication::activeWindow(); active && active != this && !qobject_cast<TMsgForm*>(active))
        return active;
    QWidget* any = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<const TMsgForm*>(w) || w->windowType() == Qt::ToolTip ||
            w->windowType() == Qt::Popup || w->windowType() == Qt::SplashScreen)
            continue;
        // Failing that, the first visible main window found among the top-level widgets is taken,
        // otherwise the first other visible ordinary window. It is null when none shows.
        if (w->inherits("QMainWindow"))
            return w;
        if (!any)
            any = w;
    }
    return any;
}

void TMsgForm::appear()
{
    if (Platform::nativeWayland()) {
        // Anchored to a window of the program's that shows; while none does (the program waits in
        // the tray), the popup waits for one.
        QWidget* anchor = anchorWindow();
        if (!anchor) {
            QTimer::singleShot(500, this, &TMsgForm::appear);
            return;
        }
        m_anchor = anchor;
        // winId() creates the native window now, so windowHandle() is not null and the transient
        // parent can be set before show().
        winId();
        windowHandle()->setTransientParent(anchor->windowHandle());
        // No sliding there: the compositor places a popup once, where it is when it shows.
        const QRect area = workArea();
        const int right = area.x() + area.width() - width();
        // The popup is centred vertically within the anchor window for the left and right
        // positions.
        const int middle = area.y() + (area.height() - height()) / 2;
        switch (FMsgPos) {
        case MsgTypes::spLeft:
            move(area.x(), middle);
            break;
        case MsgTypes::spRight:
            move(right, middle);
            break;
        case MsgTypes::spRightTop:
            move(right, area.y());
            break;
        case MsgTypes::spRightBottom:
            move(right, area.y() + area.height() - height());
            break;
        }
    }
    show();
    if (IsRoundForm) {
        QPainterPath rounded;
        // The mask trims the corners to a 6.5-pixel radius. It is set after show() with the size
        // showStyled gave.
        rounded.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 6.5, 6.5);
        setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }
    raise();

    // The button shows only for a message that has an address.
    if (!Fmyurl.isEmpty())
        sb1->show();
    const QRect area = workArea();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    if (Platform::nativeWayland())
        return; // placed before it showed
    switch (FMsgPos) {
    case MsgTypes::spLeft:
        // Elsewhere the popup is placed just outside the work area, with one pixel row or column
        // inside it, and tmFadeInTimer slides it in from there.
        move(area.x() + 1 - width(), (bottom - height()) / 2);
        break;
    case MsgTypes::spRight:
        move(right - 1, (bottom - height()) / 2);
        break;
    case MsgTypes::spRightTop:
        move(right - width(), area.y() + 1 - height());
        break;
    case MsgTypes::spRightBottom:
        move(right - width(), bottom - 1);
        break;
    }
}

QRect TMsgForm::workArea() const
{
    // On Wayland the popup's place is within the window it belongs to.
    if (Platform::nativeWayland() && m_anchor)
        return m_anchor->geometry();
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen an 800×600 area is assumed.
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

QPoint TMsgForm::finalPlace() const
{
    const QRect area = workArea();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // The resting place takes one coordinate from the area's edge and keeps the popup's current
    // other coordinate. spRightBottom falls through to the bottom edge.
    switch (FMsgPos) {
    case MsgTypes::spLeft:
        return {area.x(), y()};
    case MsgTypes::spRight:
        return {right - width(), y()};
    case MsgTypes::spRightTop:
        return {x(), area.y()};
    case MsgTypes::spRightBottom:
        break;
    }
    return {x(), bottom - height()};
}

void TMsgForm::moveToward(int step, int direction)
{
    const QPoint target = finalPlace();
    int left = x();
    int top = y();
    switch (FMsgPos) {
    case MsgTypes::spLeft:
        left += direction * step;
        // Moving inward (+1) stops at the resting place. Moving outward (-1) has no limit, and
        // tmFadeOutTimer decides when the popup is out.
        if (direction > 0)
            left = qMin(left, target.x());
        break;
    case MsgTypes::spRight:
        left -= direction * step;
        if (direction > 0)
            left = qMax(left, target.x());
        break;
    case MsgTypes::spRightTop:
        top += direction * step;
        if (direction > 0)
            top = qMin(top, target.y());
        break;
    case MsgTypes::spRightBottom:
        top -= direction * step;
        if (direction > 0)
            top = qMax(top, target.y());
        break;
    }
    move(left, top);
}

void TMsgForm::tmFadeInTimer()
{
    // Hidden on Wayland means appear() is still waiting for an anchor window, so no ticks are
    // counted.
    if (Platform::nativeWayland() && !isVisible())
        return; // still waiting for a window to carry it
    ++InTimer;
    // The step grows with the tick count: ticks 1–3 move 1 pixel, tick 4 moves 2, and tick 11
    // moves 4. The slide therefore speeds up.
    InValue = InTimer * 3 / 11 + 1;
    const QRect area = workArea();
    const QPoint target = finalPlace();
    bool arrived = false;
    switch (FMsgPos) {
    case MsgTypes::spLeft:
        arrived = x() >= target.x();
        break;
    case MsgTypes::spRight:
        arrived = x() <= target.x();
        break;
    case MsgTypes::spRightTop:
        arrived = y() >= target.y();
        break;
    case MsgTypes::spRightBottom:
        // For the bottom position, arrival means the popup's bottom edge is inside the work area.
        arrived = y() + height() <= area.y() + area.height();
        break;
    }
    if (arrived) {
        tmFadeIn->stop();
        // The wait before closing starts only once the popup has arrived. The next tick that finds
        // it in place ends the slide.
        tmDelay->start();
        return;
    }
    moveToward(InValue, +1);
}

void TMsgForm::tmDelayTimer()
{
    tmFadeIn->stop();
    tmDelay->stop();
    // A popup that is neither auto-closing nor clicked stays where it is until the user closes it.
    if (!(FormClicked || lAutoClose))
        return;
    if (Platform::nativeWayland())
        close();
    else
        tmFadeOut->start();
}

void TMsgForm::tmFadeOutTimer()
{
    // Counting the ticks back down makes the slide out slow down, to a minimum step of 1 pixel.
    if (InTimer > 0)
        --InTimer;
    InValue = InTimer * 3 / 11 + 1;
    moveToward(InValue, -1);
    const QRect area = workArea();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    bool out = false;
    switch (FMsgPos) {
    case MsgTypes::spLeft:
        // The popup counts as out once at most two pixels of it remain inside the work area.
        out = x() <= area.x() + 2 - width();
        break;
    case MsgTypes::spRight:
        out = x() >= right - 2;
        break;
    case MsgTypes::spRightTop:
        out = y() <= area.y() + 1 - height();
        break;
    case MsgTypes::spRightBottom:
        out = y() >= bottom - 2;
        break;
    }
    if (out) {
        tmFadeOut->stop();
        close();
    }
}

void TMsgForm::FormClick(const QPoint& cursor)
{
    if (!frameGeometry().contains(cursor))
        return;
    const QPoint press = shared().press;
    // Only a release whose press began in the top-right corner counts: y from 1 to 20 and x within
    // the last 24 pixels. At a width of 256 that is x from 232 to 255.
    if (press.y() < 1 || press.y() > 20 || press.x() <= width() - 25)
        return;
    const QScreen* s = QGuiApplication::primaryScreen();
    const int screenHeight = s ? s->geometry().height() : 0;
    emit closedByUser();
    // In the lower half of the screen the popup slides out, and FormClicked forces this even when
    // it does not auto-close. In the upper half it closes at once.
    if (y() >= screenHeight / 2) {
        FormClicked = true;
        tmDelayTimer();
    } else {
        close();
    }
}

void TMsgForm::L_MsgClick()
{
    if (!Tmylib::trim(Fmyurl).isEmpty())
        OpenUrl::open(QUrl::fromUserInput(Tmylib::trim(Fmyurl)));
    // messageClicked is emitted whether or not there was an address to open.
    emit messageClicked();
}

void TMsgForm::sb1Click()
{
    L_MsgClick();
}

void TMsgForm::M_Image4MouseDown(const QPoint& point)
{
    // The press is kept in the shared state, in the popup's own coordinates, so the latest press
    // on any popup is the one recorded.
    shared().press = point;
}

void TMsgForm::M_Image4MouseMove(const QPoint& point)
{
    const QPoint press = shared().press;
    // The popup moves by the cursor's distance from the press point. M_Image4 sits at (0,0), so
    // its coordinates are the popup's.
    int left = x() + point.x() - press.x();
    int top = y() + point.y() - press.y();
    // Near the screen's left or top edge, the window snaps to it.
    if (left < 20 && left != 0)
        left = 0;
    if (top < 20 && top != 0)
        top = 0;
    move(left, top);
}

bool TMsgForm::eventFilter(QObject* watched, QEvent* event)
{
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    // A press anywhere on the popup is where its click began, in the popup's own place, whatever
    // the style shows there: the close area is the popup's top-right corner in every style.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const auto* widget = static_cast<QWidget*>(watched);
        // A press on a child is mapped into the popup's coordinates. Returning false lets the
        // child handle the press too.
        M_Image4MouseDown(widget == this ? mouse->position().toPoint()
                                         : widget->mapTo(this, mouse->position().toPoint()));
        return false;
    }
    if (watched == M_Image4 && event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
        M_Image4MouseMove(mouse->position().toPoint());
        // A drag on the QQ picture moves the popup, and the event goes no further.
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease || mouse->button() != Qt::LeftButton)
        return false;
    if (watched == L_Msg) {
        // The message's click is the message's alone: it never reaches the popup's own click,
        // which would close it or slide it out.
        L_MsgClick();
        return true;
    }
    FormClick(mouse->globalPosition().toPoint());
    // Handled here once: a release on a picture or label would otherwise reach the popup again.
    return watched != this;
}
