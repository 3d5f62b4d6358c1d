// The notifier component.
#include "gui/widgets/notifier/MSN_Msg.h"

#include "gui/widgets/notifier/DesktopNotice.h"
#include "gui/widgets/notifier/MsgFrm.h"

#include <QGuiApplication>
#include <QLabel>

TMSN_Msg::TMSN_Msg(QObject* parent)
    : QObject(parent)
    , m_font(new TFontSet(this))
{}

template <typename T> void TMSN_Msg::store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void TMSN_Msg::setMsgCaption(const QString& v)
{
    store(m_caption, v);
}

void TMSN_Msg::setMsgAppName(const QString& v)
{
    store(m_appName, v);
}

void TMSN_Msg::setMyurl(const QString& v)
{
    store(m_url, v);
}

void TMSN_Msg::setMsgInfo(const QString& v)
{
    store(m_info, v);
}

void TMSN_Msg::setMsgFont(TFontSet* v)
{
    if (!v || v == m_font || m_font->sameAs(*v))
        return;
    m_font->Assign(*v);
    emit changed();
}

void TMSN_Msg::setShowDelay(int v)
{
    store(m_delay, v);
}

void TMSN_Msg::setPosition(TShowPos v)
{
    store(m_position, v);
}

void TMSN_Msg::setShowKind(TMsgKind v)
{
    store(m_kind, v);
}

void TMSN_Msg::setStyle(TMsgStyle v)
{
    store(m_style, v);
}

void TMSN_Msg::setAutoClose(bool v)
{
    store(m_autoClose, v);
}

TMsgForm* TMSN_Msg::Show()
{
    if (m_delay < 1)
        setShowDelay(1);
    MsgShared& s = TMsgForm::shared();
    s.caption = m_caption;
    s.appName = m_appName;
    s.position = m_position;
    s.url = m_url;
    s.delay = m_delay;
    s.autoClose = m_autoClose;
    s.style = m_style;
    s.captionFont = m_font->CaptionFont;
    s.captionColor = m_font->CaptionColor;
    s.infoFont = m_font->InfoFont;
    s.infoColor = m_font->InfoColor;
    // Whatever goes wrong while the popup is made is swallowed: a notice must never disturb its caller.
    try {
        auto* form = new TMsgForm;
        form->setMsg(m_info);
        form->setMsgKind(m_kind);
        form->L_Caption->setText(s.caption);
        form->L_AppName->setText(s.appName);
        form->setMsgPos(s.position);
        form->lAutoClose = s.autoClose;
        form->setMyurl(s.url);
        // In a Wayland session the desktop shows every message; elsewhere it shows those that come
        // while the user is in another program, when it has a notification service.
        if (DesktopNotice::wanted() ||
            (QGuiApplication::applicationState() != Qt::ApplicationActive && DesktopNotice::available()))
            DesktopNotice::send(form, s.caption, m_kind, s.autoClose, s.delay);
        else
            form->showStyled(s.style, s.delay);
        return form;
    } catch (...) {
        return nullptr;
    }
}
