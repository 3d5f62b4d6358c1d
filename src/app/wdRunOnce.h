#pragma once
// wdRunOnce: one copy of the program per user. The first copy listens under a name unique to
// the user; a later copy asks it to restore and raise itself, then ends.
#include <QLocalServer>
#include <QObject>
#include <QString>

class wdRunOnce : public QObject
{
    Q_OBJECT
public:
    // name: the slot's name; empty means the program's own name for this user.
    explicit wdRunOnce(const QString& name = QString(), QObject* parent = nullptr);
    ~wdRunOnce() override;

    // The slot's name for this user (QUILLET_INSTANCE in the environment replaces it).
    static QString defaultName();

    // Claims the slot for this copy and returns false; or, when another copy holds it, asks
    // that copy to come to the front and returns true.
    bool AlreadyRunning();

signals:
    // Another copy asked this one to restore and raise its window.
    void restoreRequested();

private:
    void takeConnection();

    QString m_name;
    QLocalServer m_server;
};

// Restores the main window from its minimised state and brings it, or the modal dialog open
// over it, to the front.
void restoreAndRaise(QWidget* mainWindow);
