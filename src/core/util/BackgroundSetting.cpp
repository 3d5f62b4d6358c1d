/*
 * Converts the background choice to and from its 260-byte record: encode builds it from a path cut
 * by pathBytes, write replaces the file through a temporary copy, and chosenPicture reads at most
 * one record and lets picture decide what it names.
 */
#include "core/util/BackgroundSetting.h"

#include "core/util/mylib.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <stdexcept>

namespace BackgroundSetting {

namespace {
// path in the locale's encoding, cut to at most kMaxPathBytes on a character boundary.
QByteArray pathBytes(const QString& path)
{
    QByteArray bytes;
    // A surrogate pair is taken together so that no character is split; the first character that
    // would pass 252 bytes ends the path.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const qsizetype n = path.at(i).isHighSurrogate() && i + 1 < path.size() ? 2 : 1;
        const QByteArray one = path.mid(i, n).toLocal8Bit();
        if (bytes.size() + one.size() > kMaxPathBytes)
            break;
        bytes += one;
        i += n - 1;
    }
    return bytes;
}
} // namespace

QString filePath(const QString& folder)
{
    return folder + QStringLiteral("系统数据/bg.dat");
}

QByteArray encode(const QString& path, bool useDefault)
{
    // Zero-filled, so the filler and any unused path bytes are 0; UseDefault sits at offset 256.
    QByteArray record(kRecordSize, '\0');
    const QByteArray bytes = useDefault ? QByteArray() : pathBytes(path);
    record[0] = char(quint8(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), record.begin() + 1);
    qToLittleEndian<qint32>(useDefault ? 1 : 0, record.data() + 256);
    return record;
}

QString picture(const QByteArray& record)
{
    if (record.size() < kRecordSize)
        return QString();
    const auto length = quint8(record[0]);
    if (length > kMaxPathBytes || qFromLittleEndian<qint32>(record.constData() + 256) != 0)
        return QString();
    return Tmylib::trim(QString::fromLocal8Bit(record.mid(1, length)));
}

void write(const QString& file, const QByteArray& record)
{
    QSaveFile out(file);
    // QSaveFile replaces the file only on commit, so a short write leaves the old setting in
    // place.
    if (!out.open(QIODevice::WriteOnly) || out.write(record) != record.size() || !out.commit())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(file, out.errorString()).toStdString());
}

QString chosenPicture(const QString& folder)
{
    QFile file(filePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return picture(file.read(kRecordSize));
}

} // namespace BackgroundSetting
