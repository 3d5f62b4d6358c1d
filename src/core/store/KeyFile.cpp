// The passwords' key sealed with a passphrase.
#include "core/store/KeyFile.h"

#include "core/util/Folders.h"
#include "core/util/SystemError.h"
#include "core/modules/crypto/Crypto.h"
#include "core/store/StoreError.h"
#include "core/util/UserSettings.h"
#include "core/util/mylib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeyFile {

namespace {

// kMagic and kVersion make the first line of a key file, magic, a space, then the number. parse
// compares that line after trimming.
const QByteArray kMagic = "QUILLET-KEY";
constexpr int kVersion = 1;
// A key file is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxBytes = 4096;
// The key a file carries: the passwords' key.
constexpr int kKeyBytes = 32;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

StoreError notAKeyFile(const QString& path)
{
    return StoreError(
        QStringLiteral("“%1”不是本程序导出的密钥文件，或者已经损坏。没有做任何改动。").arg(shown(path)));
}

// The passphrase's key for salt under the limits, kept no longer than needed.
QByteArray derive(const QString& passphrase, const QByteArray& salt, quint64 ops, quint64 mem)
{
    const CryptoFunctions& sodium = Crypto::functions();
    // The passphrase's UTF-8 bytes are wiped as soon as pwhash returns, whether it succeeded or
    // not.
    QByteArray secret = passphrase.toUtf8();
    QByteArray derived(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    // Argon2id fills derived with crypto_secretbox_KEYBYTES bytes from the passphrase, the salt
    // and the two limits. The same four inputs give the same key, which is how read recovers the
    // key that write sealed with.
    const int rc = sodium.pwhash(reinterpret_cast<unsigned char*>(derived.data()), quint64(derived.size()),
                                 secret.constData(), quint64(secret.size()),
                                 reinterpret_cast<const unsigned char*>(salt.constData()), ops, size_t(mem),
                                 crypto_pwhash_ALG_ARGON2ID13);
    sodium.memzero(secret.data(), size_t(secret.size()));
    // A nonzero result is reported to the user as a lack of memory.
    if (rc != 0)
        throw StoreError(QStringLiteral("内存不足，无法用口令加密或解密密钥。请关闭一些程序后再试。"));
    return derived;
}

} // namespace

int strength(const QString& passphrase, QString* hint)
{
    // Length counts code points through toUcs4, so a character outside the BMP counts once. The
    // class checks run per UTF-16 unit, and anything that is neither lower, upper nor digit counts
    // as other; a space, a symbol or a CJK ideograph all do.
    const int length = int(passphrase.toUcs4().size());
    int kinds = 0;
    bool lower = false, upper = false, digit = false, other = false;
    for (const QChar c : passphrase) {
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        other = other || !(c.isLower() || c.isUpper() || c.isDigit());
    }
    kinds = int(lower) + int(upper) + int(digit) + int(other);
    int level = 0;
    // Below kMinPassphrase the level stays 0. Otherwise 16 or more characters is 3, and so is 12
    // to 15 with three kinds. Fewer kinds at 12 to 15, or three kinds under 12, is 2; the rest is
    // 1. For example, "abcd1234" has 8 characters and two kinds, so 1. "Abcd1234!" has 9
    // characters and four kinds, so 2.
    if (length >= kMinPassphrase)
        level = (length >= 16 || (length >= 12 && kinds >= 3)) ? 3 : (length >= 12 || kinds >= 3 ? 2 : 1);
    if (hint) {
        // The hint list is indexed by level, with one entry for each of 0 to 3.
        static const QStringList words{QStringLiteral("太短：至少 %1 个字符").arg(kMinPassphrase),
                                       QStringLiteral("弱：再长一些，或混用字母、数字和符号"),
                                       QStringLiteral("中：可以用，更长会更安全"), QStringLiteral("强")};
        *hint = words[level];
    }
    return level;
}

void requireStrength(const QString& passphrase)
{
    if (strength(passphrase) == 0)
        throw StoreError(QStringLiteral("口令至少要有 %1 个字符。").arg(kMinPassphrase));
}

void write(const QString& path, const QByteArray& key, const QString& passphrase)
{
    // The length check comes first, so a short passphrase fails before any random bytes are drawn
    // or any key is derived.
    requireStrength(passphrase);
    const CryptoFunctions& sodium = Crypto::functions();
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    // A fresh salt and nonce are drawn for each write, so the same key sealed twice with the same
    // passphrase gives different files.
    sodium.randomBytes(salt.data(), size_t(salt.size()));
    sodium.randomBytes(nonce.data(), size_t(nonce.size()));
    // The limits are written into the file, and read uses the ones found there. parse accepts only
    // limits between libsodium's interactive and sensitive levels, and the moderate ones lie
    // between them.
    const quint64 ops = crypto_pwhash_OPSLIMIT_MODERATE;
    const quint64 mem = crypto_pwhash_MEMLIMIT_MODERATE;
    QByteArray derived = derive(passphrase, salt, ops, mem);
    // The sealed box is the MAC followed by the ciphertext, MACBYTES longer than the key. parse
    // demands exactly MACBYTES plus kKeyBytes, so only a 32-byte key written here reads back.
    QByteArray sealed(crypto_secretbox_MACBYTES + key.size(), Qt::Uninitialized);
    sodium.secretboxEasy(reinterpret_cast<unsigned char*>(sealed.data()),
                         reinterpret_cast<const unsigned char*>(key.constData()), quint64(key.size()),
                         reinterpret_cast<const unsigned char*>(nonce.constData()),
                         reinterpret_cast<const unsigned char*>(derived.constData()));
    // The derived key is wiped straight after sealing. The plain key stays the caller's to handle.
    sodium.memzero(derived.data(), size_t(derived.size()));
    // The file is text: the magic line, then one name=value line per field, with binary values in
    // Base64.
    const QByteArray text = kMagic + ' ' + QByteArray::number(kVersion) + "\nkdf=argon2id13\nopslimit=" +
                            QByteArray::number(ops) + "\nmemlimit=" + QByteArray::number(mem) +
                            "\nsalt=" + salt.toBase64() + "\nnonce=" + nonce.toBase64() +
                            "\nsealed=" + sealed.toBase64() + '\n';
    // QSaveFile writes to a temporary file and puts it over path only at commit, so a failed write
    // leaves any earlier file whole.
    QSaveFile file(path);
    const auto fail = [&] {
        return StoreError(QStringLiteral("无法写入密钥文件“%1”（%2）。请另选一个位置。").arg(shown(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    // Owner read and write only, set before the text is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text);
    if (!file.commit())
        throw fail();
    Folders::syncToDisk(path);
}

namespace {

// A key file's fields, as read and checked before any passphrase is asked.
struct Sealed
{
    // ops and mem are the Argon2id limits taken from the file. salt, nonce and sealed are decoded
    // bytes, each of its exact length.
    quint64 ops = 0, mem = 0;
    QByteArray salt, nonce, sealed;
};

StoreError damaged(const QString& path, const QString& why)
{
    // why is placed straight after the quoted path, so each caller passes a phrase that carries on
    // the sentence.
    return StoreError(QStringLiteral("密钥文件已损坏：“%1”%2，无法从中取出密钥。没有做任何改动。").arg(shown(path), why));
}

Sealed parse(const QString& path)
{
    // Only a small regular file, opened without waiting.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(QStringLiteral("无法读取“%1”：%2").arg(shown(path), SystemError::text(errno)));
    struct stat info;
    // Type and size come from fstat on the opened descriptor. A FIFO or device opened without
    // waiting, or a file over kMaxBytes, is refused before anything is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxBytes) {
        ::close(fd);
        throw notAKeyFile(path);
    }
    QFile file;
    // With AutoCloseHandle, QFile owns the descriptor and closes it when file goes out of scope,
    // thrown exceptions included.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw notAKeyFile(path);
    // At most kMaxBytes are read. Lines are trimmed, so CRLF endings pass, and the empty piece
    // after a final newline is skipped as blank.
    const QList<QByteArray> lines = file.read(kMaxBytes).split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kMagic + ' ' + QByteArray::number(kVersion))
        throw notAKeyFile(path);
    // Every line but blank ones is one of the format's fields, once: a line cut in two, or one
    // joined from elsewhere, is damage.
    static const QList<QByteArray> kNames = {"kdf", "opslimit", "memlimit", "salt", "nonce", "sealed"};
    QHash<QByteArray, QByteArray> fields;
    for (int n = 1; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq > 0 ? line.left(eq).trimmed() : QByteArray();
        if (!kNames.contains(name) || fields.contains(name))
            throw damaged(path, QStringLiteral("的第 %1 行不是完整的一项").arg(n + 1));
        fields.insert(name, line.mid(eq + 1).trimmed());
    }
    // After the loop, each of the six names must have appeared once.
    for (const QByteArray& name : kNames)
        if (!fields.contains(name))
            throw damaged(path, QStringLiteral("缺少“%1”一行").arg(QString::fromLatin1(name)));
    Sealed read;
    bool opsOk = false, memOk = false;
    // toULongLong sets opsOk or memOk false for anything that is not a plain number. Those flags
    // are checked below, together with the kdf.
    read.ops = fields.value("opslimit").toULongLong(&opsOk);
    read.mem = fields.value("memlimit").toULongLong(&memOk);
    // Base64 read strictly: a character out of place is damage, not something to skip. Each field
    // has the one length the format gives it.
    const auto decoded = [&](const char* name, int bytes) {
        // AbortOnBase64DecodingErrors makes any stray character fail the decode instead of being
        // skipped. The decoded length must then match exactly, so a cut or lengthened value counts
        // as damage.
        const auto result =
            QByteArray::fromBase64Encoding(fields.value(name), QByteArray::AbortOnBase64DecodingErrors);
        if (!result || result.decoded.size() != bytes)
            throw damaged(path, QStringLiteral("中“%1”一行的内容不完整或有误").arg(QString::fromLatin1(name)));
        return result.decoded;
    };
    read.salt = decoded("salt", crypto_pwhash_SALTBYTES);
    read.nonce = decoded("nonce", crypto_secretbox_NONCEBYTES);
    read.sealed = decoded("sealed", int(crypto_secretbox_MACBYTES) + kKeyBytes);
    // The limits a file may ask for: never more work than libsodium's sensitive level, never less
    // than its interactive one.
    if (fields.value("kdf") != "argon2id13" || !opsOk || !memOk || read.ops < crypto_pwhash_OPSLIMIT_INTERACTIVE ||
        read.ops > crypto_pwhash_OPSLIMIT_SENSITIVE || read.mem < crypto_pwhash_MEMLIMIT_INTERACTIVE ||
        read.mem > crypto_pwhash_MEMLIMIT_SENSITIVE)
        throw notAKeyFile(path);
    // Past the check above, the kdf is argon2id13 and both limits lie within the
    // interactive-to-sensitive range. A file therefore cannot make derive ask for more memory or
    // work than the sensitive level. A failure there is reported as "not a key file" rather than
    // as damage.
    return read;
}

} // namespace

void check(const QString& path)
{
    // The parsed fields are thrown away, so the same errors that read raises come up before any
    // passphrase is asked.
    parse(path);
}

QByteArray read(const QString& path, const QString& passphrase)
{
    const Sealed file = parse(path);
    const CryptoFunctions& sodium = Crypto::functions();
    // Derivation uses the file's own salt and limits, not the constants write uses now.
    QByteArray derived = derive(passphrase, file.salt, file.ops, file.mem);
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int rc = sodium.secretboxOpenEasy(reinterpret_cast<unsigned char*>(key.data()),
                                            reinterpret_cast<const unsigned char*>(file.sealed.constData()),
                                            quint64(file.sealed.size()),
                                            reinterpret_cast<const unsigned char*>(file.nonce.constData()),
                                            reinterpret_cast<const unsigned char*>(derived.constData()));
    sodium.memzero(derived.data(), size_t(derived.size()));
    // A failed open cannot tell a wrong passphrase from changed sealed bytes or nonce. key is
    // wiped before WrongPassphrase is thrown.
    if (rc != 0) {
        sodium.memzero(key.data(), size_t(key.size()));
        throw WrongPassphrase(
            QStringLiteral("口令不对，或文件已损坏：无法打开密钥文件“%1”。没有做任何改动。").arg(shown(path)));
    }
    return key;
}

Export lastExport()
{
    const QSettings settings(UserSettings::path(), QSettings::IniFormat);
    // A missing entry reads as an empty string, which QDate::fromString turns into an invalid
    // date: the never-exported case.
    return {QDate::fromString(settings.value(QStringLiteral("key/exported")).toString(), Qt::ISODate),
            settings.value(QStringLiteral("key/exportedTo")).toString()};
}

void noteExport(const QString& path, const QDate& day)
{
    QSettings settings(UserSettings::path(), QSettings::IniFormat);
    // The day is stored as ISO text, which lastExport reads back with Qt::ISODate. sync writes the
    // settings at once rather than when settings is destroyed.
    settings.setValue(QStringLiteral("key/exported"), day.toString(Qt::ISODate));
    settings.setValue(QStringLiteral("key/exportedTo"), path);
    settings.sync();
}

} // namespace KeyFile
