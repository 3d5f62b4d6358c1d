#pragma once
// wdRunOnce: one copy of the program per user. The first copy listens on a socket in a folder that
// is the user's alone (the runtime folder); a later copy asks it to restore and raise itself, then
// ends. Only peers of the same user are listened to, and nothing at the socket's place that is not
// this user's own socket is ever removed. A later copy started by the desktop passes on the
// activation token it was given (XDG_ACTIVATION_TOKEN), so that on Wayland, where a program may not
// raise itself unasked, the first copy is let to come to the front.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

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
    // The request a later copy sends, with the activation token it was started with, if any.
    static QByteArray request(const QString& token);
    // The token in a request line ("restore" or "restore <token>"); false when the line is no
    // request or its token is not one a desktop gives (printable ASCII without spaces, 255 at most).
    static bool parseRequest(const QByteArray& line, QString* token);

    // Claims the slot for this copy and returns false; or, when another copy of this user holds
    // it, asks that copy to come to the front and returns true.
    bool AlreadyRunning();
    // Gives the slot up, so that a new copy started now (after an upgrade) can claim it.
    void release();

signals:
    // Another copy asked this one to restore and raise its window; token: the activation token it
    // passed on, or empty.
    void restoreRequested(const QString& token);

private:
    void takeConnection();
    // Asks the copy that holds the slot to come to the front; false when none answers.
    bool askFirstCopy();
    // Claims the slot, the lock held: listens, a socket left by a crashed copy taken over. False.
    bool claim();

    QString m_path;
    // Held for the program's life: the one copy that may claim the slot and listen.
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    int m_peers = 0;
};

// Restores the main window from its minimised state and brings it, or the modal dialog open
// over it, to the front; on Wayland with the activation token a later copy passed on.
void restoreAndRaise(QWidget* mainWindow, const QString& activationToken = QString());
