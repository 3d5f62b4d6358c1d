#pragma once
// TMsgForm: the notifier's popup: a borderless window that stays on top, never takes the keyboard
// focus and has no task-bar entry. It slides in from an edge of the work area, waits, and slides
// out again when clicked in its close area or when it closes by itself.
#include "gui/widgets/notifier/MsgTypes.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

// The settings of the popup being built, filled by TMSN_Msg::Show (the last Show wins), and the
// last press point on a popup (in its own place), where its last click began.
struct MsgShared
{
    QString caption;
    QString appName;
    MsgTypes::TShowPos position = MsgTypes::spRightBottom;
    MsgTypes::TMsgStyle style = MsgTypes::msXpBlue;
    int delay = 5;
    bool autoClose = false;
    QString url;
    QFont captionFont;
    QColor captionColor;
    QFont infoFont;
    QColor infoColor;
    QPoint press;
};

class TMsgForm : public QWidget
{
    Q_OBJECT
public:
    // The popup module's shared settings.
    static MsgShared& shared();

    // A popup built from the shared settings, placed off-screen, its slide-in timer started.
    TMsgForm();
    ~TMsgForm() override;

    QLabel* M_Image2;
    QLabel* M_Image1;
    QLabel* M_image3;
    QLabel* M_Image4;
    QLabel* imgError;
    QLabel* imgInfo;
    QLabel* imgWarning;
    QLabel* L_Caption;
    QLabel* L_AppName;
    QLabel* L_Msg;
    QToolButton* sb1;
    QTimer* tmFadeIn;
    QTimer* tmDelay;
    QTimer* tmFadeOut;

    QString FMsg;
    QString FAppName;
    QString Fmyurl;
    MsgTypes::TMsgKind FMsgKind = MsgTypes::mkInfo;
    MsgTypes::TShowPos FMsgPos = MsgTypes::spRightBottom;
    int InTimer = 0;
    int InValue = 0;
    bool FormClicked = false;
    bool IsRoundForm = false;
    bool lAutoClose = false;

    void setMsg(const QString& msg);
    // Shows only the kind's icon.
    void setMsgKind(MsgTypes::TMsgKind kind);
    void setMsgPos(MsgTypes::TShowPos pos);
    // The application-name line, the application's name when empty (named interface; Show sets it directly).
    void setAppame(const QString& name);
    // The address the message opens, shown as the message's hint.
    void setMyurl(const QString& url);
    // Lays the popup out for style, grows it for a long message, shows it at its start place.
    void showStyled(MsgTypes::TMsgStyle style, int delaySeconds);

signals:
    // The message was clicked (after its address, if any, was opened).
    void messageClicked();
    // The user closed the popup through its close area.
    void closedByUser();

public:
    // Where the popup ends its slide-in, in the work area as it is now.
    QPoint finalPlace() const;

    // The timers' work, one tick each.
    void tmFadeInTimer();
    void tmDelayTimer();
    void tmFadeOutTimer();
    // A click on the popup (not on the message) with the pointer at cursor (global).
    void FormClick(const QPoint& cursor);
    void L_MsgClick();
    void sb1Click();
    // A left-button press at point on the popup (in its own place; the drag handle's too), and a move
    // to point on the drag handle with the button down.
    void M_Image4MouseDown(const QPoint& point);
    void M_Image4MouseMove(const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the popup laid out (on Wayland, once a window of the program's shows to carry it).
    void appear();
    // On Wayland, the program's window the popup belongs to: the active one, else the main window,
    // else any window that shows; none while the program shows none.
    QWidget* anchorWindow() const;
    QPointer<QWidget> m_anchor;
    // The work area: the screen less the panels, asked each time (on Wayland, the window the popup
    // belongs to).
    QRect workArea() const;
    // Moves the window step pixels toward (+1) or away from (-1) its final place.
    void moveToward(int step, int direction);
};
