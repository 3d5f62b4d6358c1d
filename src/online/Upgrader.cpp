#include "online/Upgrader.h"

#include "online/Minisign.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace SelfUpgrade {

namespace {

constexpr qint64 kInfoBound = 1024 * 1024;

Result result(Outcome outcome, const QString& detail = QString())
{
    Result r;
    r.outcome = outcome;
    r.detail = detail;
    return r;
}

// What a failed transfer means; missing: the outcome of a page the server does not have.
Outcome failureOf(const HttpClient::Answer& answer, Outcome missing)
{
    switch (answer.failure) {
    case HttpClient::Failure::Unreachable:
        return Outcome::HostUnreachable;
    case HttpClient::Failure::Lost:
        return Outcome::ConnLost;
    case HttpClient::Failure::Stopped:
        return Outcome::Cancelled;
    case HttpClient::Failure::TooLarge:
        return Outcome::Refused;
    case HttpClient::Failure::Status:
    case HttpClient::Failure::None:
        break;
    }
    if (answer.status == 401 || answer.status == 407)
        return Outcome::PasswordRequest;
    if (answer.status >= 500)
        return Outcome::HostUnreachable;
    return missing;
}

HttpClient::Answer get(const QUrl& url, HttpClient::Limits limits, const std::atomic_bool* stop,
                       const std::function<void(qint64, qint64)>& progress = {})
{
    HttpClient::Request request;
    request.url = url;
    request.headers = {{"Accept", "*/*"}};
    request.followRedirects = true;
    request.progress = progress;
    return HttpClient::fetch(request, limits, stop);
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString stagingFolder(const QString& folder)
{
    return folder + QStringLiteral(".upgrade/");
}

bool systemManaged(const Settings& settings)
{
    if (::access(QFile::encodeName(settings.folder).constData(), W_OK | X_OK) != 0)
        return true;
    QFile list(settings.packageList);
    if (!list.open(QIODevice::ReadOnly))
        return false;
    const QString folder = QDir::cleanPath(settings.folder);
    const QString canonical = QFileInfo(settings.folder).canonicalFilePath();
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (line == folder || (!canonical.isEmpty() && line == canonical))
            return true;
    }
    return false;
}

bool isNewer(const QString& announced, const QString& ours)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})?$"));
    const QString a = announced.trimmed();
    const QString o = ours.trimmed();
    if (!number.match(a).hasMatch() || !number.match(o).hasMatch())
        return false;
    return QLocale::c().toDouble(a) > QLocale::c().toDouble(o);
}

bool safePath(const QString& folder, const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char('\\')) ||
        relative.contains(QChar(0)))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    static const QStringList kept = {QStringLiteral("syslib"), QStringLiteral("系统数据"), QStringLiteral(".upgrade")};
    if (kept.contains(parts.first()))
        return false;
    // No folder on the way may be a link: it could lead outside the program folder.
    QString walked = folder;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        walked += parts[i];
        const QFileInfo step(walked);
        if (step.isSymLink() || (step.exists() && !step.isDir()))
            return false;
        walked += QLatin1Char('/');
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo target(folder + relative);
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    return root.isEmpty() || parent.isEmpty() || parent == root || parent.startsWith(root + QLatin1Char('/'));
}

bool parseInfo(const QByteArray& text, const QUrl& base, const QString& folder, Info* info, QString* why)
{
    auto fail = [why](const QString& w) {
        if (why)
            *why = w;
        return false;
    };
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isObject())
        return fail(QStringLiteral("the information file is not a JSON object: ") + error.errorString());
    const QJsonObject o = doc.object();
    Info parsed;
    parsed.version = o.value(QLatin1String("version")).toString();
    parsed.date = o.value(QLatin1String("date")).toString();
    parsed.note = o.value(QLatin1String("note")).toString();
    if (parsed.version.isEmpty())
        return fail(QStringLiteral("no version"));
    const QJsonArray files = o.value(QLatin1String("files")).toArray();
    if (files.isEmpty())
        return fail(QStringLiteral("no files"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    for (const QJsonValue& v : files) {
        const QJsonObject f = v.toObject();
        FileEntry e;
        e.path = f.value(QLatin1String("path")).toString();
        e.url = base.resolved(QUrl(f.value(QLatin1String("url")).toString()));
        e.size = qint64(f.value(QLatin1String("size")).toDouble(-1));
        e.sha256 = f.value(QLatin1String("sha256")).toString().toLatin1().toLower();
        e.executable = f.value(QLatin1String("executable")).toBool(false);
        if (!safePath(folder, e.path))
            return fail(QStringLiteral("a path outside the program folder: ") + e.path);
        if (!e.url.isValid() || (e.url.scheme() != QLatin1String("http") && e.url.scheme() != QLatin1String("https")))
            return fail(QStringLiteral("not a web address: ") + e.url.toString());
        if (e.size < 0 || !hex.match(QString::fromLatin1(e.sha256)).hasMatch())
            return fail(QStringLiteral("no size or SHA-256 for ") + e.path);
        for (const FileEntry& before : std::as_const(parsed.files))
            if (before.path == e.path)
                return fail(QStringLiteral("named twice: ") + e.path);
        parsed.files << e;
    }
    *info = parsed;
    return true;
}

Result check(const Settings& settings, const std::atomic_bool* stop)
{
    if (systemManaged(settings))
        return result(Outcome::SystemManaged, settings.folder);
    if (!Minisign::isKey(settings.publicKey))
        return result(Outcome::NoKey);
    HttpClient::Limits limits = settings.limits;
    limits.maxBytes = kInfoBound;
    const HttpClient::Answer text = get(settings.infoUrl, limits, stop);
    if (!text.ok)
        return result(failureOf(text, Outcome::NoInfoFile), settings.infoUrl.toString());
    QUrl sigUrl = settings.infoUrl;
    sigUrl.setPath(sigUrl.path() + QStringLiteral(".minisig"));
    const HttpClient::Answer sig = get(sigUrl, limits, stop);
    if (!sig.ok) {
        const Outcome o = failureOf(sig, Outcome::Refused);
        return result(o, o == Outcome::Refused ? QStringLiteral("the signature is missing") : sigUrl.toString());
    }
    QString why;
    if (!Minisign::verify(text.body, sig.body, settings.publicKey, &why))
        return result(Outcome::Refused, why);
    Result r;
    if (!parseInfo(text.body, settings.infoUrl, settings.folder, &r.info, &why))
        return result(Outcome::Refused, why);
    r.outcome = isNewer(r.info.version, settings.versionNumber) ? Outcome::Update : Outcome::NoUpdate;
    return r;
}

Result download(const Settings& settings, const Info& info,
                const std::function<void(qint64, qint64)>& progress, const std::atomic_bool* stop)
{
    const QString staging = stagingFolder(settings.folder);
    QDir(staging).removeRecursively();
    auto fail = [&](Outcome o, const QString& detail) {
        QDir(staging).removeRecursively();
        return result(o, detail);
    };
    qint64 total = 0;
    for (const FileEntry& e : info.files)
        total += e.size;
    qint64 done = 0;
    for (const FileEntry& e : info.files) {
        if (!safePath(settings.folder, e.path))
            return fail(Outcome::Refused, e.path);
        HttpClient::Limits limits = settings.limits;
        limits.maxBytes = e.size;
        limits.totalMs = std::max(limits.totalMs, 600000);
        const HttpClient::Answer answer = get(e.url, limits, stop, [&](qint64 received, qint64) {
            if (progress)
                progress(done + received, total);
        });
        if (!answer.ok)
            return fail(failureOf(answer, Outcome::LostFile), e.url.toString());
        if (answer.body.size() != e.size || sha256(answer.body) != e.sha256)
            return fail(Outcome::Refused, QStringLiteral("size or SHA-256 differs: ") + e.path);
        const QString staged = staging + e.path;
        QDir().mkpath(QFileInfo(staged).absolutePath());
        QSaveFile file(staged);
        if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size() || !file.commit())
            return fail(Outcome::InstallFailed, staged + QStringLiteral(": ") + file.errorString());
        done += e.size;
        if (progress)
            progress(done, total);
    }
    return result(Outcome::Done);
}

Result install(const Settings& settings, const Info& info)
{
    const QString staging = stagingFolder(settings.folder);
    const QString old = staging + QStringLiteral(".old/");
    struct Placed
    {
        QString target;
        QString backup; // empty: there was no file before
    };
    QList<Placed> placed;
    QStringList madeFolders;
    auto rollBack = [&](const QString& why) {
        for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
            if (it->backup.isEmpty())
                QFile::remove(it->target);
            else
                ::rename(QFile::encodeName(it->backup).constData(), QFile::encodeName(it->target).constData());
        }
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            QDir().rmdir(*it);
        QDir(staging).removeRecursively();
        return result(Outcome::InstallFailed, why);
    };
    for (const FileEntry& e : info.files) {
        if (!safePath(settings.folder, e.path))
            return rollBack(e.path);
        const QString target = settings.folder + e.path;
        const QString staged = staging + e.path;
        // The folders the new file needs, noted so that a failure takes them away again.
        QStringList missing;
        for (QString dir = QFileInfo(target).absolutePath(); !QFileInfo::exists(dir);
             dir = QFileInfo(dir).absolutePath())
            missing.prepend(dir);
        for (const QString& dir : std::as_const(missing)) {
            if (!QDir().mkdir(dir))
                return rollBack(dir + QStringLiteral(": ") + systemError());
            madeFolders << dir;
        }
        const QFileInfo before(target);
        QFile::Permissions rights = before.exists() ? before.permissions()
                                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                          QFile::ReadOther;
        if (e.executable)
            rights |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(staged, rights);
        Placed p{target, QString()};
        if (before.exists() || before.isSymLink()) {
            // The old file stays reachable under a second name until everything is in place.
            p.backup = old + e.path;
            QDir().mkpath(QFileInfo(p.backup).absolutePath());
            if (::link(QFile::encodeName(target).constData(), QFile::encodeName(p.backup).constData()) != 0)
                return rollBack(target + QStringLiteral(": ") + systemError());
        }
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
            const QString why = target + QStringLiteral(": ") + systemError();
            if (!p.backup.isEmpty())
                QFile::remove(p.backup);
            return rollBack(why);
        }
        placed << p;
    }
    QDir(staging).removeRecursively();
    return result(Outcome::Done);
}

} // namespace SelfUpgrade
