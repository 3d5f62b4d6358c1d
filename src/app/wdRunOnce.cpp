#include "app/wdRunOnce.h"

#include "gui/widgets/Platform.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kRestore = "restore";
// The longest request line: the word, a space and a token.
const int kMaxRequest = 300;
const int kWaitMs = 1000;
// How often, and how far apart, a later copy looks for the first while that one is still setting
// its slot up: about ten seconds in all.
const int kClaimAttempts = 50;
const int kClaimPauseMs = 200;
// Peers served at once, and how long one may stay connected.
const int kMaxPeers = 8;
const int kPeerMs = 1000;

// Whether path is a folder of this user's that no one else may enter.
bool privateFolder(const QString& path)
{
    struct stat info;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Whether path is a socket of this user's (what a copy that crashed leaves behind).
bool ownSocket(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == ::geteuid();
}
} // namespace

wdRunOnce::wdRunOnce(const QString& name, QObject* parent)
    : QObject(parent)
    , m_path(socketPath(name.isEmpty() ? defaultName() : name))
{
    connect(&m_server, &QLocalServer::newConnection, this, &wdRunOnce::takeConnection);
}

wdRunOnce::~wdRunOnce()
{
    release();
}

void wdRunOnce::release()
{
    m_server.close();
    if (m_lock)
        m_lock->unlock();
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

QString wdRunOnce::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime))
        return runtime;
    // A folder of the user's own in the shared temporary folder; one that someone else made, or
    // that others may enter, is not used.
    const QString own = QDir::tempPath() + QStringLiteral("/quillet-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return privateFolder(own) ? own : QString();
}

QString wdRunOnce::socketPath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

bool wdRunOnce::peerIsThisUser(qintptr fd)
{
    struct ucred peer;
    socklen_t size = sizeof peer;
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

QByteArray wdRunOnce::request(const QString& token)
{
    // A token no desktop gives (not plain ASCII, too long) is left out: the request still goes.
    const QByteArray withToken = kRestore + ' ' + token.toUtf8() + '\n';
    QString checked;
    return !token.isEmpty() && parseRequest(withToken, &checked) ? withToken : kRestore + '\n';
}

bool wdRunOnce::parseRequest(const QByteArray& line, QString* token)
{
    const QByteArray text = line.endsWith('\n') ? line.chopped(1) : line;
    if (text == kRestore) {
        token->clear();
        return true;
    }
    if (!text.startsWith(kRestore + ' '))
        return false;
    const QByteArray given = text.mid(kRestore.size() + 1);
    if (given.isEmpty() || given.size() > 255)
        return false;
    for (const char c : given)
        if (c <= ' ' || c > '~')
            return false;
    *token = QString::fromLatin1(given);
    return true;
}

bool wdRunOnce::AlreadyRunning()
{
    // Without a private folder there is no safe slot: this copy runs on its own.
    if (m_path.isEmpty())
        return false;
    // Trying the slot, taking over a socket left by a copy that crashed and listening are one
    // step across every copy: the copy that holds the lock does them, for as long as it runs. A
    // lock left by a copy that no longer runs is taken over.
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        if (m_lock->tryLock(0))
            return claim();
        if (askFirstCopy())
            return true;
        QThread::msleep(kClaimPauseMs);
    }
    // A copy holds the slot and never answers: this one ends rather than run beside it on the
    // same database.
    qWarning("another copy holds the single-instance slot but does not answer: this one ends");
    return true;
}

bool wdRunOnce::askFirstCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kWaitMs) || !peerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    // The desktop's token for this launch: a launcher that knows no activation token gives its
    // start-up id, which a Wayland desktop's launcher makes the same token.
    const QString token = qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN") ? qEnvironmentVariable("DESKTOP_STARTUP_ID")
                                                                            : qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    socket.write(request(token));
    socket.waitForBytesWritten(kWaitMs);
    // Wait for the first copy's acknowledgement, so it has acted before this copy ends.
    socket.waitForReadyRead(kWaitMs);
    socket.disconnectFromServer();
    return true;
}

bool wdRunOnce::claim()
{
    // Nobody else may claim now. A socket of ours left by a copy that crashed is taken over;
    // anything else at that place is left alone, and this copy then runs without the slot.
    // (Qt would rename its new socket over whatever stands there, so the place is looked at first.)
    struct stat info;
    if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0) {
        if (!ownSocket(m_path))
            return false;
        QFile::remove(m_path);
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_path);
    return false;
}

void wdRunOnce::takeConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A handful of peers at a time, each for a moment: a peer that holds its connection open
        // without asking, or a flood of them, costs nothing but a closed socket.
        if (m_peers >= kMaxPeers || !peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_peers;
        connect(socket, &QObject::destroyed, this, [this] { --m_peers; });
        QTimer::singleShot(kPeerMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One line, read whole: a request comes in one piece from a copy on this machine.
            if (!socket->canReadLine() && socket->bytesAvailable() <= kMaxRequest)
                return;
            QString token;
            if (!socket->canReadLine() || !parseRequest(socket->readLine(kMaxRequest + 1), &token)) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            emit restoreRequested(token);
            socket->write("ok\n");
            socket->flush();
        });
    }
}

void restoreAndRaise(QWidget* mainWindow, const QString& activationToken)
{
    if (!mainWindow)
        return;
    // A Wayland compositor brings a window forward only with a token from the desktop's launch of
    // the later copy; Qt hands the one in the environment over with the next activation (and then
    // removes it).
    if (!activationToken.isEmpty() && Platform::nativeWayland())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    if (mainWindow->isMinimized())
        mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
    mainWindow->show();
    mainWindow->raise();
    // The one window activated (and given the token) is the one the user is to work in: the
    // dialog open over the main window when there is one.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* front = modal && modal != mainWindow && modal->isVisible() && modal->isEnabled() ? modal : mainWindow;
    if (front != mainWindow)
        front->raise();
    front->activateWindow();
}
