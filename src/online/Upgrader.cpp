#include "online/Upgrader.h"

#include "core/util/mylib.h"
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
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SelfUpgrade {

namespace {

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
    case HttpClient::Failure::Stalled:
        return Outcome::Stalled;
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
        return Outcome::ServerError;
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
    return Tmylib::systemError(errno);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    // Entries come deepest first; a link is removed as a name, never followed.
    const int rc = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
    return rc == 0 || errno == ENOENT ? 0 : -1;
}

// Whether path is a folder of its own (not a link to one).
bool isRealFolder(const QString& path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes path afresh as a folder of ours: whatever was there is removed first, without following
// links, and a folder that appears meanwhile or is not a real folder is refused.
bool makeFreshFolder(const QString& path)
{
    if (!removeTree(path))
        return false;
    return ::mkdir(encoded(path).constData(), 0700) == 0 && isRealFolder(path);
}

// Writes what is cached for the file system holding folder to the disk.
void syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

QByteArray fileSha256(const QString& path, qint64* size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    *size = f.size();
    return hash.result().toHex();
}

// Whether the file at path is exactly what entry says.
bool matches(const QString& path, const FileEntry& entry)
{
    qint64 size = -1;
    return QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() && fileSha256(path, &size) == entry.sha256 &&
           size == entry.size;
}

// What an install is doing, written before its first rename: every file in the order it is put in
// place, whether an old file was there, and the folders it makes.
struct Journal
{
    QString version;
    QList<FileEntry> files;
    QList<bool> hadOld;
    QStringList folders; // relative to the program folder, outermost first
};

QString journalPath(const QString& folder)
{
    return stagingFolder(folder) + QStringLiteral("journal.json");
}

QString oldFolder(const QString& folder)
{
    return stagingFolder(folder) + QStringLiteral(".old/");
}

bool writeJournal(const QString& folder, const Journal& j)
{
    QJsonArray files;
    for (int i = 0; i < j.files.size(); ++i) {
        const FileEntry& e = j.files[i];
        files.append(QJsonObject{{QStringLiteral("path"), e.path},
                                 {QStringLiteral("size"), double(e.size)},
                                 {QStringLiteral("sha256"), QString::fromLatin1(e.sha256)},
                                 {QStringLiteral("executable"), e.executable},
                                 {QStringLiteral("hadOld"), j.hadOld[i]}});
    }
    const QJsonObject o{{QStringLiteral("version"), j.version},
                        {QStringLiteral("files"), files},
                        {QStringLiteral("folders"), QJsonArray::fromStringList(j.folders)}};
    // The staged files reach the disk before the journal that points at them.
    syncFolder(stagingFolder(folder));
    QSaveFile file(journalPath(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson()) < 0 || !file.commit())
        return false;
    syncFolder(stagingFolder(folder));
    return true;
}

bool readJournal(const QString& folder, Journal* j)
{
    QFile file(journalPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    j->version = o.value(QLatin1String("version")).toString();
    for (const QJsonValue& v : o.value(QLatin1String("files")).toArray()) {
        const QJsonObject f = v.toObject();
        FileEntry e;
        e.path = f.value(QLatin1String("path")).toString();
        e.size = qint64(f.value(QLatin1String("size")).toDouble(-1));
        e.sha256 = f.value(QLatin1String("sha256")).toString().toLatin1();
        e.executable = f.value(QLatin1String("executable")).toBool();
        if (!safePath(folder, e.path))
            return false;
        j->files << e;
        j->hadOld << f.value(QLatin1String("hadOld")).toBool();
    }
    for (const QJsonValue& v : o.value(QLatin1String("folders")).toArray())
        j->folders << v.toString();
    return !j->files.isEmpty();
}

// The rights a new file gets: the old file's, or the usual ones; a program keeps its run bit.
QFile::Permissions rightsFor(const QString& target, const FileEntry& e)
{
    const QFileInfo before(target);
    QFile::Permissions rights = before.exists()
                                    ? before.permissions()
                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (e.executable)
        rights |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return rights;
}

// Puts every staged file of the journal in place that is not there yet. False, with why, at the
// first step that fails.
bool placeAll(const QString& folder, const Journal& j, QString* why)
{
    const QString staging = stagingFolder(folder);
    const QString old = oldFolder(folder);
    for (const QString& relative : j.folders) {
        if (!QFileInfo::exists(folder + relative) && ::mkdir(encoded(folder + relative).constData(), 0755) != 0) {
            *why = folder + relative + QStringLiteral(": ") + systemError();
            return false;
        }
    }
    for (int i = 0; i < j.files.size(); ++i) {
        const FileEntry& e = j.files[i];
        const QString staged = staging + e.path;
        if (!QFileInfo::exists(staged))
            continue; // already in place
        const QString target = folder + e.path;
        QFile::setPermissions(staged, rightsFor(target, e));
        if (j.hadOld[i]) {
            // The old file stays reachable under a second name until everything is in place.
            const QString backup = old + e.path;
            QDir().mkpath(QFileInfo(backup).absolutePath());
            if (!QFileInfo(backup).exists() && !QFileInfo(backup).isSymLink() &&
                ::link(encoded(target).constData(), encoded(backup).constData()) != 0) {
                *why = target + QStringLiteral(": ") + systemError();
                return false;
            }
        }
        if (::rename(encoded(staged).constData(), encoded(target).constData()) != 0) {
            *why = target + QStringLiteral(": ") + systemError();
            return false;
        }
    }
    return true;
}

// Puts the old files back for every file the journal's install has already replaced, takes away
// the new files and folders it made, and removes the staging folder.
void rollBack(const QString& folder, const Journal& j)
{
    const QString staging = stagingFolder(folder);
    const QString old = oldFolder(folder);
    for (int i = int(j.files.size()) - 1; i >= 0; --i) {
        const FileEntry& e = j.files[i];
        if (QFileInfo::exists(staging + e.path))
            continue; // never replaced
        const QString target = folder + e.path;
        const QString backup = old + e.path;
        if (j.hadOld[i]) {
            if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink())
                ::rename(encoded(backup).constData(), encoded(target).constData());
        } else {
            ::unlink(encoded(target).constData());
        }
    }
    for (auto it = j.folders.crbegin(); it != j.folders.crend(); ++it)
        ::rmdir(encoded(folder + *it).constData());
    removeTree(staging);
}

// Ends an install whose files are all in place: the journal goes first, then the old files.
void commit(const QString& folder)
{
    ::unlink(encoded(journalPath(folder)).constData());
    syncFolder(folder);
    removeTree(stagingFolder(folder));
}

} // namespace

bool removeTree(const QString& path)
{
    struct stat st;
    const QByteArray name = encoded(QDir::cleanPath(path));
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(name.constData()) == 0;
    return ::nftw(name.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

QString stagingFolder(const QString& folder)
{
    return folder + QStringLiteral(".upgrade/");
}

bool systemManaged(const Settings& settings)
{
    return Tmylib::systemOwned(settings.folder, settings.packageList);
}

bool isVersionNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})?$"));
    return number.match(text.trimmed()).hasMatch();
}

bool isNewer(const QString& announced, const QString& ours)
{
    if (!isVersionNumber(announced) || !isVersionNumber(ours))
        return false;
    return QLocale::c().toDouble(announced.trimmed()) > QLocale::c().toDouble(ours.trimmed());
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
    const auto infoFailure = [](const HttpClient::Answer& answer, Outcome missing, const QString& detail) {
        Result r = result(failureOf(answer, missing), detail);
        r.infoFile = true;
        r.tooLarge = answer.failure == HttpClient::Failure::TooLarge;
        return r;
    };
    const HttpClient::Answer text = get(settings.infoUrl, limits, stop);
    if (!text.ok)
        return infoFailure(text, Outcome::NoInfoFile, settings.infoUrl.toString());
    QUrl sigUrl = settings.infoUrl;
    sigUrl.setPath(sigUrl.path() + QStringLiteral(".minisig"));
    const HttpClient::Answer sig = get(sigUrl, limits, stop);
    if (!sig.ok) {
        const Outcome o = failureOf(sig, Outcome::Refused);
        return infoFailure(sig, Outcome::Refused,
                           o == Outcome::Refused && !sig.ok && sig.failure != HttpClient::Failure::TooLarge
                               ? QStringLiteral("the signature is missing")
                               : sigUrl.toString());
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

Result download(const Settings& settings, const Info& info, const std::function<void(qint64, qint64)>& progress,
                const std::atomic_bool* stop)
{
    const QString staging = stagingFolder(settings.folder);
    auto fail = [&](Outcome o, const QString& detail) {
        removeTree(staging);
        return result(o, detail);
    };
    if (!makeFreshFolder(staging))
        return fail(Outcome::InstallFailed, staging + QStringLiteral(": ") + systemError());
    qint64 total = 0;
    for (const FileEntry& e : info.files)
        total += e.size;
    qint64 done = 0;
    for (const FileEntry& e : info.files) {
        if (!safePath(settings.folder, e.path))
            return fail(Outcome::Refused, e.path);
        HttpClient::Limits limits = settings.limits;
        limits.maxBytes = e.size;
        limits.connectMs = settings.stallMs;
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
    const QString folder = settings.folder;
    const QString staging = stagingFolder(folder);
    if (!isRealFolder(staging)) {
        removeTree(staging);
        return result(Outcome::InstallFailed, staging);
    }
    Journal j;
    j.version = info.version;
    j.files = info.files;
    // The program itself goes last: until then, a cut-off install leaves the old program to run.
    std::stable_sort(j.files.begin(), j.files.end(), [](const FileEntry& a, const FileEntry& b) {
        const auto rank = [](const FileEntry& e) { return e.path == QLatin1String("quillet") ? 2 : e.executable; };
        return rank(a) < rank(b);
    });
    for (const FileEntry& e : std::as_const(j.files)) {
        if (!safePath(folder, e.path) || !matches(staging + e.path, e)) {
            removeTree(staging);
            return result(Outcome::InstallFailed, QStringLiteral("not staged whole: ") + e.path);
        }
        const QFileInfo target(folder + e.path);
        j.hadOld << (target.exists() || target.isSymLink());
        // The folders the new file needs, outermost first, each named once.
        QStringList missing;
        for (QString dir = QFileInfo(folder + e.path).absolutePath(); !QFileInfo::exists(dir);
             dir = QFileInfo(dir).absolutePath())
            missing.prepend(dir.mid(folder.size()));
        for (const QString& dir : std::as_const(missing))
            if (!j.folders.contains(dir))
                j.folders << dir;
    }
    if (!isRealFolder(oldFolder(folder)) && ::mkdir(encoded(oldFolder(folder)).constData(), 0700) != 0)
        return result(Outcome::InstallFailed, oldFolder(folder) + QStringLiteral(": ") + systemError());
    if (!writeJournal(folder, j)) {
        removeTree(staging);
        return result(Outcome::InstallFailed, journalPath(folder));
    }
    QString why;
    if (!placeAll(folder, j, &why)) {
        rollBack(folder, j);
        return result(Outcome::InstallFailed, why);
    }
    commit(folder);
    return result(Outcome::Done);
}

Recovery recover(const QString& folder, QString* detail)
{
    const QString staging = stagingFolder(folder);
    const auto say = [detail](const QString& what) {
        if (detail)
            *detail = what;
    };
    Journal j;
    if (!isRealFolder(staging) || !readJournal(folder, &j)) {
        // A download that was cut off, or an install that had ended: nothing to finish.
        removeTree(staging);
        return Recovery::Nothing;
    }
    // Every file still staged must be whole, and every file already placed must be the new one.
    bool sound = true;
    for (const FileEntry& e : std::as_const(j.files)) {
        const QString staged = staging + e.path;
        const bool stillStaged = QFileInfo::exists(staged) || QFileInfo(staged).isSymLink();
        if (!matches(stillStaged ? staged : folder + e.path, e)) {
            sound = false;
            say(QStringLiteral("not whole: ") + e.path);
            break;
        }
    }
    QString why;
    if (sound && placeAll(folder, j, &why)) {
        commit(folder);
        say(QStringLiteral("V%1 installed").arg(j.version));
        return Recovery::Completed;
    }
    if (!why.isEmpty())
        say(why);
    rollBack(folder, j);
    return Recovery::RolledBack;
}

} // namespace SelfUpgrade
