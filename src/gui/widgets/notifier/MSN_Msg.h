#pragma once
// TMSN_Msg: a component any window can carry that shows a small notification sliding in from an
// edge of the screen's work area. Each Show() builds a new, independent popup (TMsgForm). On native
// Wayland the message goes to the desktop's notification service instead (DesktopNotice), and the
// popup, hidden, stands for it.
#include "gui/widgets/notifier/MsgTypes.h"
#include "gui/widgets/notifier/MsgUnit.h"

#include <QObject>
#include <QString>

class TMsgForm;

class TMSN_Msg : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString MsgCaption READ MsgCaption WRITE setMsgCaption NOTIFY changed)
    Q_PROPERTY(QString MsgAppName READ MsgAppName WRITE setMsgAppName NOTIFY changed)
    Q_PROPERTY(QString myurl READ myurl WRITE setMyurl NOTIFY changed)
    Q_PROPERTY(QString MsgInfo READ MsgInfo WRITE setMsgInfo NOTIFY changed)
    Q_PROPERTY(TFontSet* MsgFont READ MsgFont WRITE setMsgFont NOTIFY changed)
    Q_PROPERTY(int ShowDelay READ ShowDelay WRITE setShowDelay NOTIFY changed)
    Q_PROPERTY(MsgTypes::TShowPos Position READ Position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(MsgTypes::TMsgKind ShowKind READ ShowKind WRITE setShowKind NOTIFY changed)
    Q_PROPERTY(MsgTypes::TMsgStyle Style READ Style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(bool AutoClose READ AutoClose WRITE setAutoClose NOTIFY changed)

public:
    using TShowPos = MsgTypes::TShowPos;
    using enum MsgTypes::TShowPos;
    using TMsgKind = MsgTypes::TMsgKind;
    using enum MsgTypes::TMsgKind;
    using TMsgStyle = MsgTypes::TMsgStyle;
    using enum MsgTypes::TMsgStyle;

    explicit TMSN_Msg(QObject* parent = nullptr);

    QString MsgCaption() const { return m_caption; }
    void setMsgCaption(const QString& v);
    QString MsgAppName() const { return m_appName; }
    void setMsgAppName(const QString& v);
    QString myurl() const { return m_url; }
    void setMyurl(const QString& v);
    QString MsgInfo() const { return m_info; }
    void setMsgInfo(const QString& v);
    // The component's own font pair; setting it copies the fonts.
    TFontSet* MsgFont() const { return m_font; }
    void setMsgFont(TFontSet* v);
    int ShowDelay() const { return m_delay; }
    void setShowDelay(int v);
    TShowPos Position() const { return m_position; }
    void setPosition(TShowPos v);
    TMsgKind ShowKind() const { return m_kind; }
    void setShowKind(TMsgKind v);
    TMsgStyle Style() const { return m_style; }
    void setStyle(TMsgStyle v);
    bool AutoClose() const { return m_autoClose; }
    void setAutoClose(bool v);

    // Builds and shows a new popup from the properties (a ShowDelay below 1 becomes 1 first).
    // Any error while building it is swallowed; the popup made, or none.
    TMsgForm* Show();

signals:
    // A property took a new value.
    void changed();

private:
    template <typename T> void store(T& field, const T& value);

    QString m_caption;
    QString m_appName;
    QString m_url;
    QString m_info;
    TFontSet* m_font;
    int m_delay = 5;
    TShowPos m_position = spRightBottom;
    TMsgKind m_kind = mkInfo;
    TMsgStyle m_style = msXpBlue;
    bool m_autoClose = false;
};
