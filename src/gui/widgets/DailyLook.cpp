/*
 * A one-second timer drives both jobs: while a message waits, each tick asks Attention::ready and
 * runs it once the user is back, holding the daily look back meanwhile; otherwise the look runs
 * when the window is free and either start() was just called or the date has changed.
 */
#include "gui/widgets/DailyLook.h"

#include "core/util/Clock.h"
#include "gui/widgets/Attention.h"
#include "gui/widgets/Modal.h"

#include <QTimer>
#include <QWidget>

namespace {
// How often the date and a busy window are looked at again.
constexpr int kTickMs = 1000;
} // namespace

DailyLook::DailyLook(QWidget* window, std::function<void()> look, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_look(std::move(look))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &DailyLook::tick);
}

void DailyLook::start()
{
    m_waitingForWindow = true;
    m_timer->start();
}

void DailyLook::sayWhenFree(std::function<void()> say, const QString& summary, const QString& body)
{
    m_say = std::move(say);
    m_summary = summary;
    m_body = body;
    m_asked = false;
    m_timer->start();
}

void DailyLook::tick()
{
    if (m_say) {
        if (!Attention::ready(m_window, m_summary, m_body, m_asked))
            return;
        // Moved out and cleared before the call, so a say that calls sayWhenFree again keeps the
        // new message instead of having it wiped here.
        const std::function<void()> say = std::move(m_say);
        m_say = nullptr;
        say();
        return;
    }
    if (!Modal::nothingOver(m_window))
        return;
    const QDate today = Clock::today();
    if (!m_waitingForWindow && today == m_lastDay)
        return;
    m_waitingForWindow = false;
    m_lastDay = today;
    m_look();
}
