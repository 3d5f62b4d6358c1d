#pragma once
// The background picture setting, bg.dat in the folder "系统数据": one record of 260 bytes,
// little-endian: the path's length in bytes (0 to 252), 252 path bytes, 3 filler bytes, and the
// 32-bit UseDefault (1: the built-in picture; 0: the picture at the path). The path is kept in the
// locale's encoding (UTF-8), cut at 252 bytes on a character boundary.
#include <QByteArray>
#include <QString>

namespace BackgroundSetting {

inline constexpr int kRecordSize = 260;
inline constexpr int kMaxPathBytes = 252;

// The setting file under the program's data folder (ending in "/").
QString filePath(const QString& folder);
// The record for a chosen path, or for the built-in picture when useDefault.
QByteArray encode(const QString& path, bool useDefault);
// The picture a record names; empty for the built-in picture (UseDefault not 0, a record too short,
// a length byte above 252).
QString picture(const QByteArray& record);
// Writes the record to file whole or not at all; raises std::runtime_error with the system's
// message when the folder or the file cannot be written.
void write(const QString& file, const QByteArray& record);
// The picture the setting file names; empty when the file is missing or names the built-in one.
QString chosenPicture(const QString& folder);

} // namespace BackgroundSetting
