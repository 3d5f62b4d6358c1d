#include "app/wdRunOnce.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QWidget>
#include <unistd.h>

namespace {
const QByteArray kRestore = "restore\n";
const int kWaitMs = 1000;
} // namespace

wdRunOnce::wdRunOnce(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name.isEmpty() ? defaultName() : name)
{
    connect(&m_server, &QLocalServer::newConnection, this, &wdRunOnce::takeConnection);
}

wdRunOnce::~wdRunOnce()
{
    m_server.close();
}

QString wdRunOnce::defaultName()
{
    const QByteArray fromEnv = qgetenv("QUILLET_INSTANCE");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    const QByteArray user = QByteArray::number(qulonglong(::getuid())) + QDir::homePath().toUtf8();
    return QStringLiteral("quillet-") +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(16));
}

bool wdRunOnce::AlreadyRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (socket.waitForConnected(kWaitMs)) {
        socket.write(kRestore);
        socket.waitForBytesWritten(kWaitMs);
        // Wait for the first copy's acknowledgement, so it has acted before this copy ends.
        socket.waitForReadyRead(kWaitMs);
        socket.disconnectFromServer();
        return true;
    }
    // Nobody answers: claim the slot. A name left behind by a copy that crashed is taken over.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_name)) {
        QLocalServer::removeServer(m_name);
        m_server.listen(m_name);
    }
    return false;
}

void wdRunOnce::takeConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->readAll().contains(kRestore.trimmed()))
                return;
            emit restoreRequested();
            socket->write("ok\n");
            socket->flush();
        });
    }
}

void restoreAndRaise(QWidget* mainWindow)
{
    if (!mainWindow)
        return;
    if (mainWindow->isMinimized())
        mainWindow->setWindowState((mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != mainWindow && modal->isVisible() && modal->isEnabled()) {
        modal->raise();
        modal->activateWindow();
    }
}
