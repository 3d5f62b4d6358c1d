#pragma once
// Texts kept compactly for a long listing: each as its UTF-8 bytes, one after another in one block,
// found by its place, and made a QString only when it is asked for. A listing of a million entries
// with a different note on each keeps about the bytes of its texts, not a string object apiece.
// Copies share the block until one of them adds a text. Place 0 is the empty text.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>

class TextPool
{
public:
    TextPool() { m_starts << 0 << 0; }

    // Keeps utf8 and returns its place.
    qint32 add(QByteArrayView utf8)
    {
        // Grown by doubling and copied straight in: a listing adds a text or two for every row.
        const qsizetype at = m_bytes.size();
        const qsizetype n = utf8.size();
        if (m_bytes.capacity() < at + n)
            m_bytes.reserve(std::max(at + n, 2 * m_bytes.capacity()));
        m_bytes.resize(at + n);
        if (n > 0)
            std::memcpy(m_bytes.data() + at, utf8.data(), size_t(n));
        m_starts << m_bytes.size();
        return qint32(m_starts.size() - 2);
    }
    qsizetype size() const { return m_starts.size() - 1; }
    QByteArrayView bytes(qsizetype place) const
    {
        if (place < 0 || place >= size())
            return {};
        return QByteArrayView(m_bytes).sliced(m_starts[place], m_starts[place + 1] - m_starts[place]);
    }
    QString at(qsizetype place) const { return QString::fromUtf8(bytes(place)); }
    // The length of the text at place in UTF-16 units, as QString::size() would give it, without
    // making the string.
    qsizetype length(qsizetype place) const
    {
        qsizetype n = 0;
        for (const char ch : bytes(place)) {
            const auto b = static_cast<unsigned char>(ch);
            n += (b & 0xC0) != 0x80; // each character starts with a byte that does not continue one
            n += b >= 0xF0;          // outside the basic plane: two UTF-16 units
        }
        return n;
    }

private:
    QByteArray m_bytes;
    QList<qsizetype> m_starts; // text i is m_bytes[m_starts[i], m_starts[i + 1])
};
