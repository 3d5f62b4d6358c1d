#pragma once
// The upgrader's work, without windows: read the vendor's signed information file, decide whether
// it announces a newer version, download the files it names into a staging folder inside the
// program folder and check each against its size and SHA-256, then put them in place all at once.
// Nothing in the program folder changes unless every step before has succeeded; the database
// folder and "系统数据" are never touched. A journal written before the first file is replaced lets
// the next start finish or undo an install that was cut off, so the folder is wholly the old or
// wholly the new release. No link is ever followed when the staging folder is made or cleaned.
#include "core/util/Folders.h"
#include "core/util/mylib.h"
#include "online/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

namespace SelfUpgrade {

// One file of a version: where it goes (relative to the program folder), where to fetch it, and
// what it must be.
struct FileEntry
{
    QString path;
    QUrl url;
    qint64 size = 0;
    QByteArray sha256; // hex, lower case
    bool executable = false;
};

// What the information file announces.
struct Info
{
    QString version;
    QString date;
    QString note;
    QList<FileEntry> files;
};

enum class Outcome {
    Update,          // a newer version, signed and sound: ready to download
    NoUpdate,        // the announced version is not newer than ours
    ConnLost,        // the connection broke during a transfer
    HostUnreachable, // the server could not be reached
    ServerError,     // the server answered with an error of its own (5xx)
    Stalled,         // a download received nothing for the stall time
    TooSlow,         // a transfer came slower than the minimum rate
    LostFile,        // a file of the new version is missing on the server
    NoInfoFile,      // the information file is missing
    PasswordRequest, // the server asks for a user name and password
    Refused,         // a signature, size, hash, path or format that does not hold
    NoKey,           // this build has no public key to check signatures with
    SystemManaged,   // the program folder cannot be written: the system's packages upgrade it
    Cancelled,       // the user stopped the download
    InstallFailed,   // a file could not be put in place; the old files are back
    Done,            // the new files are in place
};

struct Settings
{
    QUrl infoUrl;          // the information file; its signature is the same address + ".minisig"
    QString versionNumber; // ours, compared as a number
    QString publicKey;     // minisign public key text; empty: no upgrade is ever installed
    QString folder;        // the program folder, ending in "/"
    HttpClient::Limits limits{5000, 60000, 1024 * 1024};
    // A download that receives nothing for this long fails as stalled.
    int stallMs = 30000;
    // The package manager's list of the files it installed for this program: a folder named there
    // is upgraded through the system's software updates, even when this user may write it.
    QString packageList = Folders::packageList();
};

struct Result
{
    Outcome outcome = Outcome::Refused;
    Info info;
    QString detail; // for the log and the message: what exactly failed
    // The failure came with the information file or its signature (not with a file of the new
    // version), and the answer was larger than its bound.
    bool infoFile = false;
    bool tooLarge = false;
};

// The most an information file or its signature may hold.
inline constexpr qint64 kInfoBound = 1024 * 1024;

// Parses the information file (JSON, see docs/upgrade-format.md); every address is resolved
// against base. False, with why, for a malformed file or an unsafe path.
bool parseInfo(const QByteArray& text, const QUrl& base, const QString& folder, Info* info, QString* why);
// Whether text is a version number: digits, with at most one point ("1.2"; not "1.2.0", "1e9",
// "inf" or "1,2").
bool isVersionNumber(const QString& text);
// Whether announced is a higher version number than ours; false when either is not a number.
bool isNewer(const QString& announced, const QString& ours);
// Whether relative names a file inside folder that the upgrader may replace: not absolute, no
// "..", not through a link that leads outside, not in the database folder, "系统数据" or the
// staging folder.
bool safePath(const QString& folder, const QString& relative);
// Whether the program folder is the system's to upgrade: this user cannot write it, or the package
// manager's list names it.
bool systemManaged(const Settings& settings);

// Reads and checks the information file: Update (with its info) or why not.
Result check(const Settings& settings, const std::atomic_bool* stop = nullptr);
// Downloads every file of info into the staging folder and checks it; progress(done, total) in
// bytes over all files. Anything but Done leaves the staging folder removed.
Result download(const Settings& settings, const Info& info,
                const std::function<void(qint64 done, qint64 total)>& progress, const std::atomic_bool* stop);
// Puts the staged files in place by renaming, the program itself last, keeping the old ones until
// every rename has succeeded and putting them back if one failed. Done or InstallFailed.
Result install(const Settings& settings, const Info& info);

enum class Recovery {
    Nothing,    // no install was cut off (a leftover staging folder is removed)
    Completed,  // every staged file was sound: the install was finished
    RolledBack, // the old files were put back
    Refused,    // the staging folder or its journal is not the program's own (another user's, or
                // writable by others): neither trusted nor touched
};
// Finishes or undoes an install that was cut off part-way (the program killed), from the journal
// in the staging folder. Run at the start, before anything reads the program folder.
Recovery recover(const QString& folder, QString* detail = nullptr);

} // namespace SelfUpgrade
