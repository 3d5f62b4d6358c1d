#pragma once
// wdRunOnce: one copy of the program per user. The first copy listens on a socket in a folder that
// is the user's alone (the runtime folder); a later copy asks it to restore and raise itself, then
// ends. Only peers of the same user are listened to, and nothing at the socket's place that is not
// this user's own socket is ever removed.
#include <QLocalServer>
#include <QObject>
#include <QString>

class wdRunOnce : public QObject
{
    Q_OBJECT
public:
    // name: the slot's name, or an absolute socket path; empty means the program's own name.
    explicit wdRunOnce(const QString& name = QString(), QObject* parent = nullptr);
    ~wdRunOnce() override;

    // The slot's name (QUILLET_INSTANCE in the environment replaces it).
    static QString defaultName();
    // The folder that holds the socket: $XDG_RUNTIME_DIR when it is the user's alone, else a
    // folder of the user's own made for it; empty when no such folder can be had.
    static QString socketFolder();
    // The socket's path for name (an absolute path stays as it is).
    static QString socketPath(const QString& name);
    // Whether the peer on the connected local socket descriptor fd runs as this user.
    static bool peerIsThisUser(qintptr fd);

    // Claims the slot for this copy and returns false; or, when another copy of this user holds
    // it, asks that copy to come to the front and returns true.
    bool AlreadyRunning();
    // Gives the slot up, so that a new copy started now (after an upgrade) can claim it.
    void release();

signals:
    // Another copy asked this one to restore and raise its window.
    void restoreRequested();

private:
    void takeConnection();

    QString m_path;
    QLocalServer m_server;
    int m_peers = 0;
};

// Restores the main window from its minimised state and brings it, or the modal dialog open
// over it, to the front.
void restoreAndRaise(QWidget* mainWindow);
