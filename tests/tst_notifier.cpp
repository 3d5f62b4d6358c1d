// The popup notifier: the component's properties, the popup's layout for each style, its motion
// (timers stepped by hand), its clicks and dragging, and the notifier the main window carries.
#include "gui/shell/Unit1.h"
#include "gui/widgets/notifier/DesktopNotice.h"
#include "gui/widgets/notifier/MSN_Msg.h"
#include "gui/widgets/notifier/MsgFrm.h"
#include "support/FakeNotices.h"
#include "support/Seams.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Qt Test suite: each private slot runs as one test, a slot ending in _data supplies the rows for
// the slot with the same stem, and cleanup runs after every test function.
class TestNotifier : public QObject
{
    Q_OBJECT
private slots:
    // Deletes every popup left on screen, so a later test's checks of the top-level windows never
    // find an earlier test's popup.
    void cleanup();
    void component_propertiesInOrderWithDefaults_settersStoreOnlyChanges();
    void show_delayBelowOneBecomesOne_data();
    void show_delayBelowOneBecomesOne();
    void show_eachPopupIndependent();
    void layout_eachStyle_data();
    void layout_eachStyle();
    void longMessage_growsByExactlyWhatIsMissing();
    void sb1_onlyWithAnAddress_data();
    void sb1_onlyWithAnAddress();
    void slideIn_landsExactlyOnTheEdge_data();
    void slideIn_landsExactlyOnTheEdge();
    void withoutAutoClose_staysAfterTheDelay();
    void closeArea_topHalfClosesAtOnce_bottomHalfSlidesOut();
    void messageClick_opensTheAddressAndThePopupStays_appNameBold();
    void drag_snapsToTheEdgeBelowTwenty();
    void show_leavesTheKeyboardFocusWhereItWas();
    void mainWindow_carriesOneNotifierItNeverShows();
    void desktopNotices_staleClosingIgnored_withdrawnWhenTheProgramEnds();

private:
    // Runs a timer's work until it stops, at most limit ticks; the ticks it took.
    static int runTimer(TMsgForm* form, QTimer* timer, void (TMsgForm::*tick)(), int limit = 2000);
    // The primary screen's available geometry, which is the screen less the space held by panels;
    // the slide-in start and end places are computed from it.
    static QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestNotifier::cleanup()
{
    // Popups show as top-level windows, so they are found among the application's top-level
    // widgets rather than through the component that made them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TMsgForm*>(w))
            delete w;
}

int TestNotifier::runTimer(TMsgForm* form, QTimer* timer, void (TMsgForm::*tick)(), int limit)
{
    int ticks = 0;
    // QPointer goes null if a tick destroys the form, so the loop stops before calling into a
    // destroyed object.
    QPointer<TMsgForm> alive(form);
    // Calls the slot directly instead of waiting on the timer, so a whole animation runs at once;
    // a timer that never stops itself ends the loop at limit, and 2000 is returned.
    while (alive && timer->isActive() && ticks < limit) {
        (form->*tick)();
        ++ticks;
    }
    return ticks;
}

void TestNotifier::component_propertiesInOrderWithDefaults_settersStoreOnlyChanges()
{
    TMSN_Msg msg;
    const QMetaObject* meta = msg.metaObject();
    QStringList names;
    // propertyOffset skips the properties of the base classes, so only those TMSN_Msg itself
    // declares are listed, in declaration order.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << meta->property(i).name();
    // A list comparison, so the same names in another order still fail.
    QCOMPARE(names, (QStringList{"MsgCaption", "MsgAppName", "myurl", "MsgInfo", "MsgFont", "ShowDelay", "Position",
                                 "ShowKind", "Style", "AutoClose"}));
    QCOMPARE(msg.ShowDelay(), 5);
    QCOMPARE(msg.Position(), TMSN_Msg::spRightBottom);
    QCOMPARE(msg.ShowKind(), TMSN_Msg::mkInfo);
    QCOMPARE(msg.Style(), TMSN_Msg::msXpBlue);
    QVERIFY(!msg.AutoClose());
    QVERIFY(msg.MsgCaption().isEmpty() && msg.MsgInfo().isEmpty() && msg.myurl().isEmpty());
    // The default pair uses one font for both: the caption font's family and 12-pixel size are
    // checked, and InfoFont must equal it.
    QCOMPARE(msg.MsgFont()->CaptionFont.family(), QString("宋体"));
    QCOMPARE(msg.MsgFont()->CaptionFont.pixelSize(), 12);
    QCOMPARE(msg.MsgFont()->InfoFont, msg.MsgFont()->CaptionFont);

    // A setter given the value already held must emit nothing; each real change emits changed
    // once.
    QSignalSpy changed(&msg, &TMSN_Msg::changed);
    msg.setShowDelay(5);
    msg.setStyle(TMSN_Msg::msXpBlue);
    // QString() compares equal to the empty MsgInfo, so this counts as no change.
    msg.setMsgInfo(QString());
    QCOMPARE(changed.size(), 0);
    msg.setShowDelay(7);
    msg.setStyle(TMSN_Msg::MsQQ);
    QCOMPARE(changed.size(), 2);

    // The font pair is the component's own: setting one copies it.
    TFontSet other;
    other.InfoFont.setPixelSize(20);
    msg.setMsgFont(&other);
    QVERIFY(msg.MsgFont() != &other);
    QCOMPARE(msg.MsgFont()->InfoFont.pixelSize(), 20);
    other.InfoFont.setPixelSize(30);
    QCOMPARE(msg.MsgFont()->InfoFont.pixelSize(), 20);
    QCOMPARE(changed.size(), 3);
    // The first repeat copies other, whose InfoFont is now 30 pixels, so it is a change (3 to 4);
    // the second finds the same fonts and emits nothing.
    msg.setMsgFont(&other);
    msg.setMsgFont(&other);
    QCOMPARE(changed.size(), 4);
}

void TestNotifier::show_delayBelowOneBecomesOne_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("shown");
    // Any delay under one second is shown as one; one and above are kept.
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -4 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("seven") << 7 << 7;
}

void TestNotifier::show_delayBelowOneBecomesOne()
{
    QFETCH(int, delay);
    QFETCH(int, shown);
    TMSN_Msg msg;
    msg.setShowDelay(delay);
    TMsgForm* form = msg.Show();
    QVERIFY(form);
    // The clamp is stored back, so ShowDelay reads 1 after Show with 0; tmDelay counts
    // milliseconds, so 7 becomes 7000.
    QCOMPARE(msg.ShowDelay(), shown);
    QCOMPARE(form->tmDelay->interval(), shown * 1000);
    // Show starts the slide-in at once; both slide timers tick every 15 ms.
    QVERIFY(form->tmFadeIn->isActive());
    QCOMPARE(form->tmFadeIn->interval(), 15);
    QCOMPARE(form->tmFadeOut->interval(), 15);
}

void TestNotifier::show_eachPopupIndependent()
{
    TMSN_Msg msg;
    msg.setMsgInfo("一");
    // Each Show builds a new form from the settings of that moment, so changing MsgInfo and
    // ShowKind afterwards leaves the first popup as it was.
    TMsgForm* first = msg.Show();
    msg.setMsgInfo("二");
    msg.setShowKind(TMSN_Msg::mkError);
    TMsgForm* second = msg.Show();
    QVERIFY(first && second && first != second);
    QCOMPARE(first->L_Msg->text(), QString("一"));
    QCOMPARE(second->L_Msg->text(), QString("二"));
    // isVisibleTo(form) tells whether the icon would show with its form, whether or not the form
    // is on screen; mkInfo shows only imgInfo, mkError only imgError.
    QVERIFY(first->imgInfo->isVisibleTo(first) && !first->imgError->isVisibleTo(first));
    QVERIFY(second->imgError->isVisibleTo(second) && !second->imgInfo->isVisibleTo(second) &&
            !second->imgWarning->isVisibleTo(second));
    QVERIFY(first->isVisible() && second->isVisible());
}

void TestNotifier::layout_eachStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("appName");
    QTest::addColumn<QPoint>("caption");
    QTest::addColumn<QRect>("message");
    QTest::addColumn<bool>("rounded");
    // Each row names the background label by its object name, spelled as the form spells it, then
    // the window size, the two label positions and the message rectangle for a one-line message,
    // and whether the corners are cut.
    QTest::newRow("msXpBlue") << int(TMSN_Msg::msXpBlue) << "M_Image2" << QSize(200, 165) << QPoint(10, 3)
                              << QPoint(48, 30) << QRect(5, 60, 192, 90) << true;
    QTest::newRow("msContracted") << int(TMSN_Msg::msContracted) << "M_Image1" << QSize(201, 166) << QPoint(12, 6)
                                  << QPoint(48, 30) << QRect(9, 55, 180, 100) << true;
    QTest::newRow("MsNewMsn") << int(TMSN_Msg::MsNewMsn) << "M_image3" << QSize(202, 117) << QPoint(25, 7)
                              << QPoint(36, 6) << QRect(9, 50, 180, 45) << false;
    QTest::newRow("MsQQ") << int(TMSN_Msg::MsQQ) << "M_Image4" << QSize(257, 160) << QPoint(150, 130) << QPoint(40, 3)
                          << QRect(9, 56, 240, 65) << false;
}

void TestNotifier::layout_eachStyle()
{
    QFETCH(int, style);
    QFETCH(QString, background);
    QFETCH(QSize, size);
    QFETCH(QPoint, appName);
    QFETCH(QPoint, caption);
    QFETCH(QRect, message);
    QFETCH(bool, rounded);
    TMSN_Msg msg;
    msg.setStyle(TMSN_Msg::TMsgStyle(style));
    msg.setMsgCaption("新消息");
    msg.setMsgAppName("Quillet");
    msg.setMsgInfo("短消息");
    TMsgForm* form = msg.Show();
    QCOMPARE(form->size(), size);
    // Exactly one of the four background labels shows: the one the row names.
    for (QLabel* picture : {form->M_Image1, form->M_Image2, form->M_image3, form->M_Image4})
        QCOMPARE(picture->isVisibleTo(form), picture->objectName() == background);
    QCOMPARE(form->L_AppName->pos(), appName);
    QCOMPARE(form->L_Caption->pos(), caption);
    QCOMPARE(form->L_Msg->geometry(), message);
    QCOMPARE(form->L_Caption->text(), QString("新消息"));
    // The caption is bold in every style but msContracted.
    QCOMPARE(form->L_Caption->font().bold(), style != int(TMSN_Msg::msContracted));
    QCOMPARE(form->IsRoundForm, rounded);
    // Only the rounded styles have a mask; the square ones have none at all.
    QCOMPARE(!form->mask().isEmpty(), rounded);
    if (rounded) {
        // The 13 x 13 corners are cut away; the middle of each edge is kept.
        QVERIFY(!form->mask().contains(QPoint(0, 0)));
        QVERIFY(!form->mask().contains(QPoint(form->width() - 1, 0)));
        QVERIFY(form->mask().contains(QPoint(form->width() / 2, 0)));
        QVERIFY(form->mask().contains(QPoint(0, form->height() / 2)));
    }
    // The application name is hidden only in MsNewMsn.
    QCOMPARE(form->L_AppName->isVisibleTo(form), style != int(TMSN_Msg::MsNewMsn));
    // The window's flags: on top, no task-bar entry, never the focus.
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->windowFlags().testFlag(Qt::Tool));
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form->testAttribute(Qt::WA_ShowWithoutActivating));
}

void TestNotifier::longMessage_growsByExactlyWhatIsMissing()
{
    TMSN_Msg msg;
    msg.setStyle(TMSN_Msg::MsNewMsn); // a message place of 180 x 45
    msg.setMsgInfo("短");
    TMsgForm* shortOne = msg.Show();
    QCOMPARE(shortOne->height(), 117);
    QCOMPARE(shortOne->L_Msg->height(), 45);
    // Thirty repeats of a six-character phrase wrap to several lines at width 180, well over the
    // 45 pixels the style gives the message.
    const QString text = QString("很长的消息，").repeated(30);
    msg.setMsgInfo(text);
    TMsgForm* longOne = msg.Show();
    // Measured the way the label needs it: the same font, word-wrapped at the 180-pixel width of
    // the message place.
    const int needed =
        QFontMetrics(longOne->L_Msg->font()).boundingRect(QRect(0, 0, 180, 0), Qt::TextWordWrap, text).height();
    QVERIFY(needed > 45);
    QCOMPARE(longOne->L_Msg->height(), needed);
    // The window grows only by what the label gained: if needed were 90, the height would be 117 +
    // 90 - 45 = 162.
    QCOMPARE(longOne->height(), 117 + needed - 45);
}

void TestNotifier::sb1_onlyWithAnAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("opens");
    // An empty address hides sb1. A blank one shows it but opens nothing. The third address is
    // opened without its outer spaces, as the check on the opened URL shows.
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("blank") << "   " << true << false;
    QTest::newRow("an address") << " http://shop.quillet.example/miaosha " << true << true;
}

void TestNotifier::sb1_onlyWithAnAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, shown);
    QFETCH(bool, opens);
    UrlRecorder urls;
    TMSN_Msg msg;
    msg.setMyurl(url);
    TMsgForm* form = msg.Show();
    QCOMPARE(form->sb1->isVisibleTo(form), shown);
    QCOMPARE(form->sb1->text(), QString("参加秒杀"));
    // sb1 keeps the same caption and geometry whether it shows or not.
    QCOMPARE(form->sb1->geometry(), QRect(8, 127, 97, 26));
    // Only a button that shows can be clicked.
    if (shown)
        userClick(form->sb1);
    QTest::mouseClick(form->L_Msg, Qt::LeftButton);
    // A real address is opened twice: once by sb1 and once by the click on the message; a blank
    // one is opened by neither.
    QCOMPARE(urls.opened.size(), opens ? 2 : 0);
    if (opens)
        QCOMPARE(urls.opened[0], QUrl("http://shop.quillet.example/miaosha"));
    QVERIFY(form->isVisible()); // the popup stays
}

void TestNotifier::slideIn_landsExactlyOnTheEdge_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("message");
    // 4 positions × 3 styles × 2 messages = 24 rows; the long message is 111 characters, enough to
    // make the popup taller than its style's base height.
    for (const auto& [pname, p] :
         {std::pair{"spLeft", TMSN_Msg::spLeft}, std::pair{"spRight", TMSN_Msg::spRight},
          std::pair{"spRightTop", TMSN_Msg::spRightTop}, std::pair{"spRightBottom", TMSN_Msg::spRightBottom}})
        for (const auto& [sname, s] : {std::pair{"msXpBlue", TMSN_Msg::msXpBlue},
                                       std::pair{"MsNewMsn", TMSN_Msg::MsNewMsn}, std::pair{"MsQQ", TMSN_Msg::MsQQ}})
            for (const auto& [mname, m] :
                 {std::pair{"short", QString("短")}, std::pair{"long", QString("长消息").repeated(37)}})
                QTest::addRow("%s %s %s", pname, sname, mname) << int(p) << int(s) << m;
}

void TestNotifier::slideIn_landsExactlyOnTheEdge()
{
    QFETCH(int, position);
    QFETCH(int, style);
    QFETCH(QString, message);
    TMSN_Msg msg;
    msg.setPosition(TMSN_Msg::TShowPos(position));
    msg.setStyle(TMSN_Msg::TMsgStyle(style));
    msg.setMsgInfo(message);
    msg.setAutoClose(true);
    TMsgForm* form = msg.Show();
    const QRect area = workArea();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    const QSize size = form->size();
    // Start places, indexed by the TShowPos value: each popup starts one pixel inside the edge it
    // slides in from, e.g. spLeft starts at x = area.x() + 1 - width, so only its last column is
    // on screen; the side positions are centred at (bottom - height) / 2.
    const QPoint starts[] = {{area.x() + 1 - size.width(), (bottom - size.height()) / 2},
                             {right - 1, (bottom - size.height()) / 2},
                             {right - size.width(), area.y() + 1 - size.height()},
                             {right - size.width(), bottom - 1}};
    // Final places: flush against that edge, keeping the start's y for the side positions, and at
    // right - width, bottom - height for spRightBottom.
    const QPoint finals[] = {{area.x(), starts[0].y()},
                             {right - size.width(), starts[1].y()},
                             {right - size.width(), area.y()},
                             {right - size.width(), bottom - size.height()}};
    QCOMPARE(form->pos(), starts[position]);
    // The steps grow 1, 1, 1, 2, 2, 2, 2, 3, ...
    QList<int> steps;
    QPoint last = form->pos();
    // Ticks the slide by hand and records the length of each move; the cap of 500 stops a slide
    // that never ends.
    while (form->tmFadeIn->isActive() && steps.size() < 500) {
        form->tmFadeInTimer();
        const QPoint now = form->pos();
        if (now != last)
            steps << (now - last).manhattanLength();
        last = now;
    }
    QCOMPARE(form->pos(), finals[position]);
    QVERIFY(form->tmDelay->isActive());
    // Every popup travels at least its own size, so the slide has more than eight steps; each is
    // the counter's step, and only the last may be cut short to land exactly on its place.
    QVERIFY2(steps.size() > 8, qPrintable(QString::number(steps.size())));
    QCOMPARE(steps.mid(0, 8), (QList<int>{1, 1, 1, 2, 2, 2, 2, 3}));
    for (int i = 0; i < steps.size(); ++i) {
        // Step i, counting from zero, is (i + 1) * 3 / 11 + 1 in integer division: i = 0 to 2 give
        // 1, i = 3 gives 12 / 11 + 1 = 2, and i = 7 gives 24 / 11 + 1 = 3.
        const int step = (i + 1) * 3 / 11 + 1;
        // Every step but the last must match the formula; the last may be shorter so the popup
        // lands exactly on its final place.
        if (i + 1 < steps.size())
            QCOMPARE(steps[i], step);
        else
            QVERIFY(steps[i] >= 1 && steps[i] <= step);
    }
    // The delay, then out the way it came, slower and slower, and closed.
    QPointer<TMsgForm> alive(form);
    // Fires the display delay by hand; with AutoClose set, this starts the slide-out.
    form->tmDelayTimer();
    QVERIFY(form->tmFadeOut->isActive());
    runTimer(form, form->tmFadeOut, &TMsgForm::tmFadeOutTimer);
    // QTRY_VERIFY keeps processing events up to its timeout, so a deletion that waits for the
    // event loop is still seen.
    QTRY_VERIFY(!alive);
}

void TestNotifier::withoutAutoClose_staysAfterTheDelay()
{
    TMSN_Msg msg;
    TMsgForm* form = msg.Show();
    // With the default AutoClose off, firing the delay starts no slide-out, stops the delay timer,
    // and leaves the popup where it landed.
    runTimer(form, form->tmFadeIn, &TMsgForm::tmFadeInTimer);
    const QPoint landed = form->pos();
    form->tmDelayTimer();
    QVERIFY(!form->tmFadeOut->isActive());
    QVERIFY(!form->tmDelay->isActive());
    QVERIFY(form->isVisible());
    QCOMPARE(form->pos(), landed);
}

void TestNotifier::messageClick_opensTheAddressAndThePopupStays_appNameBold()
{
    for (const int style :
         {int(TMSN_Msg::msXpBlue), int(TMSN_Msg::msContracted), int(TMSN_Msg::MsNewMsn), int(TMSN_Msg::MsQQ)}) {
        UrlRecorder urls;
        TMSN_Msg msg;
        msg.setStyle(TMSN_Msg::TMsgStyle(style));
        msg.setMsgInfo("点这里看详情");
        msg.setMyurl("http://127.0.0.1/news.htm");
        TMsgForm* form = msg.Show();
        QVERIFY(form->L_AppName->font().bold());
        // Stops the slide and puts the popup at its final place, so the click lands on a form that
        // no longer moves.
        form->tmFadeIn->stop();
        form->move(form->finalPlace());
        QSignalSpy clicked(form, &TMsgForm::messageClicked);
        // The cursor is put on the same point the click uses, so the cursor position and the event
        // agree.
        QCursor::setPos(form->L_Msg->mapToGlobal(QPoint(5, 5)));
        QTest::mouseClick(form->L_Msg, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.size(), 1);
        // Each click opens the address exactly once; the popup neither closes nor starts sliding
        // out, and FormClicked stays false.
        QCOMPARE(urls.opened, QList<QUrl>{QUrl("http://127.0.0.1/news.htm")});
        QVERIFY(form->isVisible());
        QVERIFY(!form->FormClicked);
        QVERIFY(!form->tmFadeOut->isActive());
        // Deleted in the loop, so only one popup exists at a time.
        delete form;
    }
}

namespace {
// A click with the mouse at point of the popup (in its own place), on whatever shows there.
void clickAt(TMsgForm* form, const QPoint& point)
{
    // childAt returns the topmost child under the point; with none there the form itself takes the
    // click, and the point is mapped into the target's coordinates.
    QWidget* target = form->childAt(point);
    if (!target)
        target = form;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(form, point));
}
} // namespace

void TestNotifier::closeArea_topHalfClosesAtOnce_bottomHalfSlidesOut()
{
    // In every style, a click in the close area (the top-right 25 x 20 corner) closes the popup: at
    // once in the top half of the screen, sliding out in the bottom half.
    for (const int style :
         {int(TMSN_Msg::msXpBlue), int(TMSN_Msg::msContracted), int(TMSN_Msg::MsNewMsn), int(TMSN_Msg::MsQQ)}) {
        TMSN_Msg msg;
        msg.setStyle(TMSN_Msg::TMsgStyle(style));
        msg.setPosition(TMSN_Msg::spRightTop);
        TMsgForm* top = msg.Show();
        QVERIFY(top);
        runTimer(top, top->tmFadeIn, &TMsgForm::tmFadeInTimer);
        QPointer<TMsgForm> topAlive(top);
        QSignalSpy closedTop(top, &TMsgForm::closedByUser);
        // A click outside the close area: nothing.
        clickAt(top, QPoint(top->width() / 2, 10));
        QVERIFY2(topAlive && top->isVisible(), qPrintable(QString::number(style)));
        QCOMPARE(closedTop.size(), 0);
        // In the close area: closed at once.
        clickAt(top, QPoint(top->width() - 10, 10));
        QTRY_VERIFY2(!topAlive, qPrintable(QString::number(style)));

        msg.setPosition(TMSN_Msg::spRightBottom);
        TMsgForm* low = msg.Show();
        QVERIFY(low);
        runTimer(low, low->tmFadeIn, &TMsgForm::tmFadeInTimer);
        QPointer<TMsgForm> lowAlive(low);
        // Precondition for the slide-out case: the landed popup's top is at or below half the
        // screen's full height.
        QVERIFY(low->y() >= QGuiApplication::primaryScreen()->geometry().height() / 2);
        QSignalSpy closedLow(low, &TMsgForm::closedByUser);
        clickAt(low, QPoint(low->width() - 10, 10));
        QVERIFY(lowAlive);
        // closedByUser fires on the click, although the form lives on while it slides out.
        QCOMPARE(closedLow.size(), 1);
        QVERIFY(low->FormClicked);
        QVERIFY(low->tmFadeOut->isActive()); // sliding out, not gone yet
        QVERIFY(low->isVisible());
        delete low;
    }
}

void TestNotifier::drag_snapsToTheEdgeBelowTwenty()
{
    TMSN_Msg msg;
    msg.setStyle(TMSN_Msg::MsQQ);
    TMsgForm* form = msg.Show();
    QVERIFY(form);
    // The user presses the left button on the picture at (50, 10) of the popup standing at
    // (300, 200), and moves the pointer to pointer (in the picture's place) with the button down.
    const auto drag = [form](QPoint pointer) {
        // Each drag starts from the same place, so no case depends on the one before.
        form->move(300, 200);
        QTest::mousePress(form->M_Image4, Qt::LeftButton, {}, QPoint(50, 10));
        // A drag's move has no button of its own but holds LeftButton down; it goes straight to
        // the picture label.
        QMouseEvent move(QEvent::MouseMove, QPointF(pointer), form->M_Image4->mapToGlobal(QPointF(pointer)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->M_Image4, &move);
        QTest::mouseRelease(form->M_Image4, Qt::LeftButton, {}, pointer);
        return form->pos();
    };
    struct Case
    {
        QPoint pointer;
        QPoint place;
    };
    // The form moves by the pointer's shift from the press at (50, 10): x = 300 + pointer.x - 50
    // and y = 200 + pointer.y - 10. For example, 50 - 295 puts x at 5, which is under 20 and snaps
    // to 0.
    const Case cases[] = {
        {{50 - 295, 10}, {0, 200}},         // left 5 snaps to 0
        {{50 - 281, 10}, {0, 200}},         // left 19 too
        {{50 - 330, 10}, {0, 200}},         // left -30 as well
        {{50 + 100, 10 - 185}, {400, 0}},   // left 400 stays, top 15 snaps
        {{50 - 300, 10 + 100}, {0, 300}},   // exactly 0 stays 0
        {{50 - 280, 10 - 180}, {20, 20}},   // 20 is far enough from the edge
    };
    for (const Case& c : cases)
        QCOMPARE(drag(c.pointer), c.place);
}

void TestNotifier::show_leavesTheKeyboardFocusWhereItWas()
{
    // The offscreen platform activates every window it shows; this runs on a real X server too.
    if (QGuiApplication::platformName() == "offscreen")
        QSKIP("needs a real window system (the X server run of this test)");
    // An active window with a focused line edit: the state the popup must leave untouched.
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    TMSN_Msg msg;
    msg.setMyurl("http://a.example");
    TMsgForm* form = msg.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Gives the window system time to deliver any activation the popup might cause before the
    // checks.
    QTest::qWait(200);
    QCOMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), edit);
    // Besides the window flag, sb1 takes no focus, so a popup with an address doesn't take it
    // either.
    QVERIFY(form->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(form->sb1->focusPolicy(), Qt::NoFocus);
}

void TestNotifier::mainWindow_carriesOneNotifierItNeverShows()
{
    TempProgramFolder folder;
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    // Exactly one TMSN_Msg among the main window's descendants, named msad1 and carrying the
    // component's defaults.
    QCOMPARE(w.findChildren<TMSN_Msg*>().size(), 1);
    QCOMPARE(w.msad1->objectName(), QString("msad1"));
    QCOMPARE(w.msad1->ShowDelay(), 5);
    QVERIFY(!w.msad1->AutoClose());
    QCOMPARE(w.msad1->MsgFont()->CaptionFont.family(), QString("宋体"));
    QCOMPARE(w.msad1->MsgFont()->CaptionFont.pixelSize(), 12);
    QCOMPARE(w.msad1->MsgFont()->InfoFont.pixelSize(), 12);
    w.show();
    // After the window shows and events are processed, no popup exists among the top-level
    // windows.
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TMsgForm*>(top));
}

// QTEST_MAIN defines main, which creates the application and runs every slot of the class,
// including the one defined below it.
QTEST_MAIN(TestNotifier)
void TestNotifier::desktopNotices_staleClosingIgnored_withdrawnWhenTheProgramEnds()
{
    // Runs only with a session bus address set and a real window system.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") || QGuiApplication::platformName() == "offscreen")
        QSKIP("needs the private session bus of the tst_notifier_bus run");
    FakeNotices service;
    QVERIFY(service.isRegistered());
    // In an X11 session, a message that comes while the user is in another program goes to the
    // desktop too.
    QVERIFY(!DesktopNotice::wanted());
    // The test process has no active window, so it counts as inactive: the case of a user in
    // another program.
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
    {
        TMSN_Msg away;
        away.setMsgCaption("投资到期提醒");
        QPointer<TMsgForm> form = away.Show();
        QVERIFY(form);
        QTRY_COMPARE(service.summaries, QStringList{"投资到期提醒"});
        // The desktop notice takes the popup's place: the form exists but is not shown.
        QVERIFY(form && !form->isVisible());
        // Deleting the form withdraws its notice, which the service records as one closing.
        delete form;
        QTRY_COMPARE(service.closed.size(), 1);
        // The service then reports that id closed with reason 3; the wait lets that signal arrive
        // before the state is reset for the next part.
        service.sayClosed(service.lastId, 3);
        QTest::qWait(200);
        service.summaries.clear();
        service.closed.clear();
        // The service will hand out id 1 again.
        service.nextId = 1;
    }
    // In a Wayland session, every message.
    qputenv("XDG_SESSION_TYPE", "wayland");
    QVERIFY(DesktopNotice::wanted());
    TMSN_Msg msg;
    msg.setMsgCaption("投资到期提醒");
    msg.setMsgInfo("第一条");
    // The program replaces a notice: the first is withdrawn, and the desktop reports its closing
    // only after the second came back with the same id.
    QPointer<TMsgForm> first = msg.Show();
    QVERIFY(first);
    QTRY_COMPARE(service.summaries.size(), 1);
    QTest::qWait(200);
    delete first;
    QTRY_COMPARE(service.closed, QList<uint>{1});
    // The second notice will get id 1, the same as the withdrawn first.
    service.nextId = 1;
    msg.setMsgInfo("第二条");
    QPointer<TMsgForm> second = msg.Show();
    QVERIFY(second);
    QTRY_COMPARE(service.summaries.size(), 2);
    QTest::qWait(200);
    // The late closing of the first notice carries id 1, now also the second's id, and the second
    // form must survive it.
    service.sayClosed(1, 3);
    QTest::qWait(500);
    QVERIFY2(second, "a closing meant for the withdrawn notice closed the new one");
    // The user dismisses the new one: that closing is its own.
    QSignalSpy dismissed(second.data(), &TMsgForm::closedByUser);
    // A closing for id 1 with reason 2, once the second is up, counts as the user dismissing it:
    // closedByUser fires and the form is destroyed.
    service.sayClosed(1, 2);
    QTRY_COMPARE(dismissed.size(), 1);
    QTRY_VERIFY(!second);

    // A program that ends with a notice on the desktop takes it away.
    service.closed.clear();
    QProcess program;
    program.start(NOTIFIERDEMO, {"notice"});
    // The demo's notice is the third summary the service sees, and its id is the last one handed
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(service.summaries.size(), 3, 15000);
    const uint id = service.lastId;
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 15000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // After a normal exit, exactly that notice has been withdrawn.
    QCOMPARE(service.closed, QList<uint>{id});
}

#include "tst_notifier.moc"
