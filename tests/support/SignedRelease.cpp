/*
 * Builds signed releases for tests of the updater and compares folder trees. makeKeys makes a
 * minisign key pair, sign signs a message through a file, and publish serves each release file
 * plus a signed JSON manifest of paths, sizes and SHA-256 sums from TestHttpServer under /myup/.
 * snapshot maps each entry of a tree to its permissions and its contents, and bytesOf takes the
 * contents back out. A failing minisign run or file write ends the test run with qFatal.
 */
#include "support/SignedRelease.h"

#include "support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void minisign(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("minisign"), arguments);
    // Standard input is closed so minisign never waits on it.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        qFatal("minisign %s failed: %s", qPrintable(arguments.join(' ')), tool.readAllStandardError().constData());
}
} // namespace

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so a path inside a new folder can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

KeyPair makeKeys(const QString& dir)
{
    QDir().mkpath(dir);
    // -G makes the pair, and -W gives the secret key no password, so later signing needs no input.
    minisign({"-G", "-W", "-p", dir + "/key.pub", "-s", dir + "/key.sec"});
    // The public key is returned as the full text of its file.
    return {dir + "/key.sec", QString::fromUtf8(readAll(dir + "/key.pub"))};
}

QByteArray sign(const KeyPair& keys, const QByteArray& message, const QString& workDir)
{
    const QString file = workDir + "/message";
    writeFile(file, message);
    // The old signature is removed first, so the one read back is the one made by this call.
    QFile::remove(file + ".minisig");
    // -t sets the trusted comment that goes inside the signature file.
    minisign({"-S", "-s", keys.secret, "-m", file, "-t", "Quillet test release"});
    return readAll(file + ".minisig");
}

QByteArray hexSha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray publish(TestHttpServer& server, const Release& release, const KeyPair& keys, const QString& workDir,
                   const QJsonArray& extra)
{
    // The entries in extra come first in the manifest, ahead of the release's own files.
    QJsonArray files = extra;
    for (const auto& [path, bytes] : release.files) {
        const QString relative = release.version + "/" + path;
        // A file at path in version V is served at /myup/V/path, and its url in the manifest is
        // the relative V/path.
        server.replies["/myup/" + relative.toUtf8()] = {200, bytes};
        // JSON numbers are doubles, so the size goes in as one. Only the file named quillet is
        // marked executable.
        files.append(QJsonObject{{"path", path},
                                 {"url", relative},
                                 {"size", double(bytes.size())},
                                 {"sha256", QString::fromLatin1(hexSha(bytes))},
                                 {"executable", path == "quillet"}});
    }
    const QByteArray info =
        QJsonDocument(
            QJsonObject{{"version", release.version}, {"date", "2026-12-01"}, {"note", release.note}, {"files", files}})
            .toJson();
    server.replies["/myup/myupwz.inf"] = {200, info};
    // The signature is over the exact manifest bytes served, so any change to those bytes breaks
    // verification.
    server.replies["/myup/myupwz.inf.minisig"] = {200, sign(keys, info, workDir)};
    return info;
}

QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included, and every level of subfolder is walked.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Each value is the permission flags in hex and a colon, then the file's bytes, the target
        // of a symbolic link, or the word folder.
        QByteArray value = QByteArray::number(int(info.permissions()), 16) + ":";
        if (info.isSymLink())
            value += "link " + info.symLinkTarget().toUtf8();
        else if (info.isFile())
            value += readAll(path);
        else
            value += "folder";
        // Keys are paths relative to root and begin with the separator.
        files.insert(path.mid(root.size()), value);
    }
    return files;
}

QByteArray bytesOf(const QByteArray& value)
{
    // Hex digits hold no colon, so the first one ends the prefix. For "1a:x:y" the result is
    // "x:y", and colons in the contents are kept.
    return value.mid(value.indexOf(':') + 1);
}
