#pragma once
// TSortThread: the background information requests of the start: the user's public address, a
// news text, the latest version number and an advertisement address, asked of the vendor's web
// server in that order and written into the main window's ten-slot array. Nothing but the handler
// of its end (Myshow1, on the user-interface thread) reads those slots.
#include "online/HttpClient.h"

#include <QStringList>
#include <QThread>
#include <atomic>

class TSortThread : public QThread
{
    Q_OBJECT
public:
    // ips: the main window's array; it must outlive the thread's work.
    // CreateSuspended false starts at once (named interface; the main window starts it after connecting).
    TSortThread(bool CreateSuspended, QStringList* ips, QObject* parent = nullptr);
    ~TSortThread() override;

    // Asks the work to stop: a request under way is aborted at once.
    void requestStop() { m_stop = true; }
    // The time-outs and size bound of every request (tests shorten them).
    HttpClient::Limits limits;

    // The work, in order; the slots as the failures leave them.
    void getinfo();
    // The three form posts: the whole answer decoded from code page 936; a failure raises.
    QString gost2();
    QString getdv1();
    QString goadopen();
    // Whether the computer is online and the vendor's server answers a connection, within
    // waitMs; a stop request ends the wait at once.
    bool isonline(int waitMs = 3000);

protected:
    void run() override;

private:
    QString post(const QString& path);

    QStringList* Fmyip;
    std::atomic_bool m_stop{false};
};
