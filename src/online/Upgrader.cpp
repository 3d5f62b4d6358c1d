#include "online/Upgrader.h"

#include "core/util/Folders.h"
#include "core/util/SystemError.h"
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
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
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
    case HttpClient::Failure::TooSlow:
        return Outcome::TooSlow;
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
    return SystemError::text(errno);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Removes name in the folder open as parent and everything under it, every step taken from an
// open folder: a link is removed as a name and never followed, and a folder is entered only as the
// folder that was looked at (a link or another folder swapped in meanwhile is not entered).
bool removeAt(int parent, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return false;
    }
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    bool all = true;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        all = removeAt(::dirfd(listing), child) && all;
    }
    ::closedir(listing);
    return all && (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// A folder held open by its descriptor: what the upgrade does in the program folder is done by
// name, relative to such a folder, and no name on the way is followed when it is a link (a link
// put in the staging folder or the program folder meanwhile leads nowhere).
class Dir
{
public:
    Dir() = default;
    explicit Dir(int fd) : m_fd(fd) {}
    Dir(Dir&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    Dir& operator=(Dir&& o) noexcept
    {
        if (this != &o) {
            close();
            m_fd = std::exchange(o.m_fd, -1);
        }
        return *this;
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    ~Dir() { close(); }

    // The program folder itself, as it was named.
    static Dir open(const QString& path)
    {
        return Dir(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The folder at relative ("a/b"), every step a real folder; the missing ones made when make.
    Dir at(const QString& relative, bool make, mode_t mode = 0755) const
    {
        if (m_fd < 0)
            return Dir();
        int current = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (current < 0)
                return Dir();
            const QByteArray name = encoded(part);
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            int next = ::openat(current, name.constData(), flags);
            if (next < 0 && errno == ENOENT && make && ::mkdirat(current, name.constData(), mode) == 0)
                next = ::openat(current, name.constData(), flags);
            const int error = errno;
            ::close(current);
            current = next;
            errno = error;
        }
        return Dir(current);
    }
    // Whether there is an entry of that name (a link counts as one, never followed).
    bool has(const QString& name) const
    {
        struct stat st;
        return m_fd >= 0 && ::fstatat(m_fd, encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // The regular file of that name opened for reading, never through a link; -1 when there is none.
    int openFile(const QString& name, int flags = O_RDONLY) const
    {
        if (m_fd < 0)
            return -1;
        const int fd = ::openat(m_fd, encoded(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // Writes bytes as the file name: to a new file beside it, on the disk, then renamed over it.
    bool write(const QString& name, const QByteArray& bytes) const
    {
        const QByteArray part = encoded(QStringLiteral(".") + name + QStringLiteral(".part"));
        ::unlinkat(m_fd, part.constData(), 0);
        const int fd = ::openat(m_fd, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        qint64 written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        const bool whole = written == bytes.size() && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (whole && ::renameat(m_fd, part.constData(), m_fd, encoded(name).constData()) == 0)
            return true;
        ::unlinkat(m_fd, part.constData(), 0);
        errno = error;
        return false;
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
};

// A path of the information file split into its folders and its name.
QPair<QString, QString> split(const QString& relative)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QPair<QString, QString>{QString(), relative}
                     : QPair<QString, QString>{relative.left(slash), relative.mid(slash + 1)};
}

// Writes what is cached for the file system holding the folder to the disk.
void syncFolder(const Dir& dir)
{
    if (dir.isOpen())
        ::syncfs(dir.fd());
}

// Whether the file name in dir is exactly what entry says.
bool matches(const Dir& dir, const QString& name, const FileEntry& entry)
{
    QFile f;
    const int fd = dir.openFile(name);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (f.size() != entry.size)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex() == entry.sha256;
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

const QString kJournal = QStringLiteral("journal.json");
const QString kOld = QStringLiteral(".old");
const QString kStaging = QStringLiteral(".upgrade");
// The most a journal may hold.
constexpr qint64 kJournalBound = 64LL * 1024 * 1024;

bool writeJournal(const Dir& staging, const Journal& j)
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
    syncFolder(staging);
    if (!staging.write(kJournal, QJsonDocument(o).toJson()))
        return false;
    syncFolder(staging);
    return true;
}

// Whether a file or folder is the program's own: this user's, and nobody else may write it.
bool ownedHere(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The names a staging folder may have: the usual one, then fresh ones taken when a folder of an
// earlier name is not the program's own (and so is neither entered nor removed).
const QStringList& stagingNames()
{
    static const QStringList names = [] {
        QStringList n{kStaging};
        for (int i = 1; i <= 9; ++i)
            n << kStaging + QLatin1Char('-') + QString::number(i);
        return n;
    }();
    return names;
}

enum class Found { Nothing, Own, Foreign, NotAFolder };

// What stands at name in root: nothing, a folder of the program's own, a folder it does not trust,
// or something else (a link, a file), looked at without following a link.
Found foundAt(const Dir& root, const QString& name)
{
    struct stat st;
    if (!root.isOpen() || ::fstatat(root.fd(), encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Found::Nothing;
    if (!S_ISDIR(st.st_mode))
        return Found::NotAFolder;
    return ownedHere(st) ? Found::Own : Found::Foreign;
}

// Removes the staging folder name of root when it is the program's own, or what stands there as a
// name when it is not a folder; a folder the program does not trust is left alone (false).
bool clearStaging(const Dir& root, const QString& name)
{
    switch (foundAt(root, name)) {
    case Found::Nothing:
        return true;
    case Found::Own:
    case Found::NotAFolder:
        return removeAt(root.fd(), encoded(name));
    case Found::Foreign:
        break;
    }
    return false;
}

void sayForeign(const QString& folder, const QString& name)
{
    qWarning("the staging folder %s is not the program's own (another user's, or writable by others): left alone",
             qUtf8Printable(folder + name));
}

// The staging folder an install takes: the first of the program's own, past those it does not trust.
QString ownStaging(const QString& folder, const Dir& root)
{
    for (const QString& name : stagingNames()) {
        const Found found = foundAt(root, name);
        if (found == Found::Own)
            return name;
        if (found == Found::Foreign)
            sayForeign(folder, name);
    }
    return QString();
}

// Reads the journal of the staging folder. False when there is none, or, with refused said, when
// it is not the program's own.
bool readJournal(const Dir& staging, const QString& folder, const QString& name, Journal* j, QString* refused)
{
    const int fd = staging.openFile(kJournal);
    if (fd < 0)
        return false;
    struct stat st;
    QFile file;
    if (::fstat(fd, &st) != 0 || !ownedHere(st) || st.st_size > kJournalBound) {
        ::close(fd);
        *refused = folder + name + QLatin1Char('/') + kJournal +
                   QStringLiteral(" is not the program's own (another user's, writable by others, or too large)");
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QJsonObject o = QJsonDocument::fromJson(file.read(kJournalBound)).object();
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
        if (const QString relative = v.toString(); safePath(folder, relative + QStringLiteral("/x")))
            j->folders << relative;
    return !j->files.isEmpty();
}

// The rights a new file gets: the old file's, or the usual ones; a program keeps its run bit.
mode_t rightsFor(const Dir& target, const QString& name, const FileEntry& e)
{
    struct stat before;
    mode_t rights = target.isOpen() &&
                            ::fstatat(target.fd(), encoded(name).constData(), &before, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISREG(before.st_mode)
                        ? (before.st_mode & 07777)
                        : 0644;
    if (e.executable)
        rights |= 0111;
    return rights;
}

// Puts every staged file of the journal in place that is not there yet. False, with why, at the
// first step that fails.
bool placeAll(const QString& folder, const Dir& root, const QString& name, const Dir& staging, const Journal& j,
              QString* why)
{
    const auto failed = [&](const QString& path) {
        *why = folder + path + QStringLiteral(": ") + systemError();
        return false;
    };
    const Dir old = staging.at(kOld, true, 0700);
    if (!old.isOpen())
        return failed(name + QLatin1Char('/') + kOld);
    for (const QString& relative : j.folders)
        if (!root.at(relative, true).isOpen())
            return failed(relative);
    for (int i = 0; i < j.files.size(); ++i) {
        const FileEntry& e = j.files[i];
        const auto [dirs, file] = split(e.path);
        const Dir staged = staging.at(dirs, false);
        if (!staged.has(file))
            continue; // already in place
        const Dir target = root.at(dirs, false);
        if (!target.isOpen())
            return failed(e.path);
        const int fd = staged.openFile(file);
        if (fd < 0 || ::fchmod(fd, rightsFor(target, file, e)) != 0) {
            if (fd >= 0)
                ::close(fd);
            return failed(name + QLatin1Char('/') + e.path);
        }
        ::close(fd);
        if (j.hadOld[i]) {
            // The old file stays reachable under a second name until everything is in place.
            const Dir backup = old.at(dirs, true, 0700);
            if (!backup.isOpen() ||
                (!backup.has(file) && ::linkat(target.fd(), encoded(file).constData(), backup.fd(),
                                               encoded(file).constData(), 0) != 0))
                return failed(e.path);
        }
        if (::renameat(staged.fd(), encoded(file).constData(), target.fd(), encoded(file).constData()) != 0)
            return failed(e.path);
    }
    return true;
}

// Puts the old files back for every file the journal's install has already replaced, takes away
// the new files and folders it made, and removes the staging folder.
void rollBack(const Dir& root, const QString& stagingName, const Dir& staging, const Journal& j)
{
    const Dir old = staging.at(kOld, false);
    for (int i = int(j.files.size()) - 1; i >= 0; --i) {
        const auto [dirs, name] = split(j.files[i].path);
        if (staging.at(dirs, false).has(name))
            continue; // never replaced
        const Dir target = root.at(dirs, false);
        if (!target.isOpen())
            continue;
        if (j.hadOld[i]) {
            const Dir backup = old.at(dirs, false);
            if (backup.has(name))
                ::renameat(backup.fd(), encoded(name).constData(), target.fd(), encoded(name).constData());
        } else {
            ::unlinkat(target.fd(), encoded(name).constData(), 0);
        }
    }
    for (auto it = j.folders.crbegin(); it != j.folders.crend(); ++it) {
        const auto [dirs, name] = split(*it);
        if (const Dir parent = root.at(dirs, false); parent.isOpen())
            ::unlinkat(parent.fd(), encoded(name).constData(), AT_REMOVEDIR);
    }
    clearStaging(root, stagingName);
}

// Ends an install whose files are all in place: the journal goes first, then the old files.
void commit(const Dir& root, const QString& stagingName, const Dir& staging)
{
    ::unlinkat(staging.fd(), encoded(kJournal).constData(), 0);
    syncFolder(root);
    clearStaging(root, stagingName);
}

} // namespace

bool systemManaged(const Settings& settings)
{
    return Folders::systemOwned(settings.folder, settings.packageList);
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
    static const QStringList kept = {QStringLiteral("syslib"), QStringLiteral("系统数据")};
    if (kept.contains(parts.first()) || stagingNames().contains(parts.first()))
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
    const Dir root = Dir::open(settings.folder);
    QString name;
    const auto fail = [&](Outcome o, const QString& detail) {
        if (!name.isEmpty())
            clearStaging(root, name);
        return result(o, detail);
    };
    if (!root.isOpen())
        return fail(Outcome::InstallFailed, settings.folder + QStringLiteral(": ") + systemError());
    // The staging folder made afresh: whatever of the program's own was there is removed first,
    // from the open program folder; a folder it does not trust is passed over for a fresh name.
    for (const QString& candidate : stagingNames()) {
        if (foundAt(root, candidate) == Found::Foreign) {
            sayForeign(settings.folder, candidate);
            continue;
        }
        if (!clearStaging(root, candidate) || ::mkdirat(root.fd(), encoded(candidate).constData(), 0700) != 0)
            return fail(Outcome::InstallFailed, settings.folder + candidate + QStringLiteral(": ") + systemError());
        name = candidate;
        break;
    }
    if (name.isEmpty())
        return fail(Outcome::InstallFailed,
                    QStringLiteral("%1: 程序文件夹中的暂存文件夹都不属于本程序").arg(settings.folder + kStaging));
    const QString staging = settings.folder + name + QLatin1Char('/');
    const Dir staged = root.at(name, false);
    if (!staged.isOpen())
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
        const auto [dirs, name] = split(e.path);
        const Dir dir = staged.at(dirs, true, 0700);
        if (!dir.isOpen() || !dir.write(name, answer.body))
            return fail(Outcome::InstallFailed, staging + e.path + QStringLiteral(": ") + systemError());
        done += e.size;
        if (progress)
            progress(done, total);
    }
    return result(Outcome::Done);
}

Result install(const Settings& settings, const Info& info)
{
    const QString folder = settings.folder;
    const Dir root = Dir::open(folder);
    const QString name = ownStaging(folder, root);
    const Dir staging = name.isEmpty() ? Dir() : root.at(name, false);
    if (!staging.isOpen())
        return result(Outcome::InstallFailed, folder + kStaging);
    const QString where = folder + name + QLatin1Char('/');
    Journal j;
    j.version = info.version;
    j.files = info.files;
    // The program itself goes last: until then, a cut-off install leaves the old program to run.
    std::stable_sort(j.files.begin(), j.files.end(), [](const FileEntry& a, const FileEntry& b) {
        const auto rank = [](const FileEntry& e) { return e.path == QLatin1String("quillet") ? 2 : e.executable; };
        return rank(a) < rank(b);
    });
    for (const FileEntry& e : std::as_const(j.files)) {
        const auto [dirs, file] = split(e.path);
        if (!safePath(folder, e.path) || !matches(staging.at(dirs, false), file, e)) {
            clearStaging(root, name);
            return result(Outcome::InstallFailed, QStringLiteral("not staged whole: ") + e.path);
        }
        j.hadOld << root.at(dirs, false).has(file);
        // The folders the new file needs, outermost first, each named once.
        const QStringList parts = dirs.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype k = 1; k <= parts.size(); ++k) {
            const QString dir = parts.first(k).join(QLatin1Char('/'));
            if (!root.at(dir, false).isOpen() && !j.folders.contains(dir))
                j.folders << dir;
        }
    }
    // The old files' folder, a real one of the staging folder's: a link there is refused.
    if (!staging.at(kOld, true, 0700).isOpen()) {
        const QString why = where + kOld + QStringLiteral(": ") + systemError();
        clearStaging(root, name);
        return result(Outcome::InstallFailed, why);
    }
    if (!writeJournal(staging, j)) {
        const QString why = where + kJournal + QStringLiteral(": ") + systemError();
        clearStaging(root, name);
        return result(Outcome::InstallFailed, why);
    }
    QString why;
    if (!placeAll(folder, root, name, staging, j, &why)) {
        rollBack(root, name, staging, j);
        return result(Outcome::InstallFailed, why);
    }
    commit(root, name, staging);
    return result(Outcome::Done);
}

Recovery recover(const QString& folder, QString* detail)
{
    QStringList said;
    const auto say = [&said](const QString& what) { said << what; };
    const Dir root = Dir::open(folder);
    if (!root.isOpen())
        return Recovery::Nothing;
    Recovery outcome = Recovery::Nothing;
    for (const QString& name : stagingNames()) {
        const QString where = folder + name + QLatin1Char('/');
        switch (foundAt(root, name)) {
        case Found::Nothing:
            continue;
        case Found::NotAFolder:
            // A link or a file where a staging folder goes: removed as a name, never followed.
            clearStaging(root, name);
            continue;
        case Found::Foreign:
            // Not the program's own: neither trusted nor touched, now or by a later upgrade.
            say(where + QStringLiteral(" is not the program's own (another user's, or writable by others)"));
            if (outcome == Recovery::Nothing)
                outcome = Recovery::Refused;
            continue;
        case Found::Own:
            break;
        }
        const Dir staging = root.at(name, false);
        if (!staging.isOpen())
            continue;
        Journal j;
        QString refused;
        if (!readJournal(staging, folder, name, &j, &refused)) {
            if (!refused.isEmpty()) {
                say(refused);
                if (outcome == Recovery::Nothing)
                    outcome = Recovery::Refused;
                continue;
            }
            // A download that was cut off, or an install that had ended: nothing to finish.
            clearStaging(root, name);
            continue;
        }
        // Every file still staged must be whole, and every file already placed must be the new one.
        bool sound = true;
        for (const FileEntry& e : std::as_const(j.files)) {
            const auto [dirs, file] = split(e.path);
            const Dir staged = staging.at(dirs, false);
            if (!(staged.has(file) ? matches(staged, file, e) : matches(root.at(dirs, false), file, e))) {
                sound = false;
                say(QStringLiteral("not whole: ") + e.path);
                break;
            }
        }
        QString why;
        if (sound && placeAll(folder, root, name, staging, j, &why)) {
            commit(root, name, staging);
            say(QStringLiteral("V%1 installed").arg(j.version));
            outcome = Recovery::Completed;
            continue;
        }
        if (!why.isEmpty())
            say(why);
        rollBack(root, name, staging, j);
        outcome = Recovery::RolledBack;
    }
    if (detail)
        *detail = said.join(QStringLiteral("; "));
    return outcome;
}

} // namespace SelfUpgrade
