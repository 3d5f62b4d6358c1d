#pragma once
// The header of an SQLite database file (its first hundred bytes), read through a descriptor the
// caller has opened and checked: what the program asks of a file before it trusts it (a backup copy)
// or keeps what it read from it (FileMark).
#include <QtGlobal>
#include <cstring>
#include <optional>
#include <unistd.h>

struct SqliteHeader
{
    quint32 pageSize = 0;
    // The file change counter, which every write transaction raises in rollback-journal mode.
    quint32 changeCounter = 0;
    // The size in pages, valid only where versionValidFor equals changeCounter.
    quint32 pages = 0;
    quint32 versionValidFor = 0;
    // WAL mode, whose writes leave the change counter alone.
    bool wal = false;

    // Nothing where fd holds fewer than a hundred bytes or they do not begin with SQLite's mark.
    static std::optional<SqliteHeader> read(int fd)
    {
        unsigned char bytes[100];
        if (::pread(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes) ||
            std::memcmp(bytes, "SQLite format 3", 16) != 0)
            return std::nullopt;
        const auto big32 = [&bytes](int at) {
            return (quint32(bytes[at]) << 24) | (quint32(bytes[at + 1]) << 16) | (quint32(bytes[at + 2]) << 8) |
                   quint32(bytes[at + 3]);
        };
        SqliteHeader header;
        header.pageSize = bytes[16] == 0 && bytes[17] == 1 ? 65536u : (quint32(bytes[16]) << 8) | bytes[17];
        header.changeCounter = big32(24);
        header.pages = big32(28);
        header.versionValidFor = big32(92);
        header.wal = bytes[18] == 2 || bytes[19] == 2;
        return header;
    }
};
