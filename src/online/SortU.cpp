// The background information requests.
#include "online/SortU.h"

#include "core/util/mylib.h"
#include "online/VendorServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkInformation>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace {
const QByteArray kAccept = "text/html,*/*,exe/exe";
const QByteArray kForm = "application/x-www-form-urlencoded";

// Code page 936 answers; GB18030 holds all of it.
QString fromCodePage936(const QByteArray& bytes)
{
    QStringDecoder decode("GB18030");
    return decode(bytes);
}
} // namespace

TSortThread::TSortThread(bool CreateSuspended, QStringList* ips, QObject* parent)
    : QThread(parent)
    , Fmyip(ips)
{
    if (!CreateSuspended)
        start();
}

TSortThread::~TSortThread()
{
    requestStop();
    wait();
}

void TSortThread::run()
{
    try {
        getinfo();
    } catch (...) {
        // A failed request ends the work silently.
    }
}

bool TSortThread::isonline(int waitMs)
{
    // Where the system tells its connectivity (the main thread loads that), an offline machine is
    // known at once.
    if (QNetworkInformation* info = QNetworkInformation::instance();
        info && info->supports(QNetworkInformation::Feature::Reachability) &&
        info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return false;
    const QUrl server = VendorServer::base();
    const int port = server.port(server.scheme() == QLatin1String("https") ? 443 : 80);
    // The name is looked up and the connection made in this thread's own event loop: no call here
    // blocks, so a stop or the time-out ends the wait at once however slow the name server is.
    QTcpSocket probe;
    QEventLoop loop;
    QObject::connect(&probe, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&probe, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer watch;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (m_stop || clock.elapsed() >= waitMs)
            loop.quit();
    });
    watch.start(20);
    probe.connectToHost(server.host(), quint16(port));
    if (probe.state() != QAbstractSocket::ConnectedState && probe.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    const bool connected = probe.state() == QAbstractSocket::ConnectedState;
    probe.abort();
    return connected && !m_stop;
}

void TSortThread::getinfo()
{
    QStringList& ip = *Fmyip;
    ip[0].clear();
    if (m_stop || !isonline(limits.connectMs))
        return;
    HttpClient::Request request{
        VendorServer::url(QStringLiteral("/getip.asp")), "GET", {{"Accept", kAccept}, {"Content-Type", kForm}}, {}};
    const HttpClient::Answer answer = HttpClient::fetch(request, limits, &m_stop);
    const QString page = answer.ok ? QString::fromLatin1(answer.body) : QString();
    if (Tmylib::trim(page).isEmpty()) {
        ip[0] = QStringLiteral("127.0.0.0");
    } else {
        QString lower = page;
        for (QChar& c : lower)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        const QString body = Tmylib::copyab(Tmylib::trim(lower), QStringLiteral("<body>"), QStringLiteral("</body>"));
        ip[0] = Tmylib::dels1tos2(body, QStringLiteral("<"), QStringLiteral(">"));
    }
    ip[1] = gost2();
    ip[2] = getdv1();
    ip[3] = goadopen();
}

QString TSortThread::post(const QString& path)
{
    if (m_stop)
        throw std::runtime_error("stopped");
    // The posts carry the character set gb2312 with their content type.
    HttpClient::Request request{VendorServer::url(path),
                                "POST",
                                {{"Accept", kAccept}, {"Content-Type", kForm + "; charset=gb2312"}},
                                QByteArrayLiteral("myid=120")};
    const HttpClient::Answer answer = HttpClient::fetch(request, limits, &m_stop);
    if (!answer.ok)
        throw std::runtime_error("request failed");
    return fromCodePage936(answer.body);
}

QString TSortThread::gost2()
{
    return post(QStringLiteral("/dt/getmsg.asp"));
}

QString TSortThread::getdv1()
{
    return post(QStringLiteral("/dt/getdv1.asp"));
}

QString TSortThread::goadopen()
{
    return post(QStringLiteral("/dt/getadurl2.asp"));
}
