#pragma once
// Something the program does unasked once a day (a reminder, a backup): the first time once the
// window is shown with nothing open over it (Modal::nothingOver), then again whenever the date
// changes while the program runs. What it has to say waits for the user (Attention::ready).
#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

class DailyLook : public QObject
{
    Q_OBJECT
public:
    DailyLook(QWidget* window, std::function<void()> look, QObject* parent);

    // Starts: the first look once the window is free, then at every new day (Clock::today).
    void start();
    // Calls say once the user is with the window (asking for their attention with summary and
    // body while they are elsewhere); a later call replaces one still waiting.
    void sayWhenFree(std::function<void()> say, const QString& summary, const QString& body);

private:
    void tick();

    QWidget* m_window;
    std::function<void()> m_look;
    std::function<void()> m_say;
    QString m_summary;
    QString m_body;
    bool m_asked = false;
    QTimer* m_timer;
    QDate m_lastDay;
    bool m_waitingForWindow = false;
};
