/*
 * Produces an .xls document through a Sink. writeDocument reserves the first sector, and
 * appendWorkbook appends the workbook globals and one worksheet per 65535 data rows.
 * finishCompoundDocument then pads the stream, appends the sector tables and directory, and
 * patches the header over the reserved sector. build runs this into a MemorySink and returns the
 * bytes. write runs it into a FileSink over a QSaveFile, so bytes reach the file as they are made
 * and cancellation is checked between flushed buffers. Only each sheet's position in the globals
 * and the header sector are written again after being appended, which is what Sink::patch is for.
 */
#include "core/util/XlsWriter.h"

#include <QDir>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

XlsTable tableOf(const QList<QList<XlsCell>>& rows)
{
    XlsTable table;
    // columns is the longest row's size: rows of 3, 5 and 2 cells give 5.
    table.rows = int(rows.size());
    for (const auto& row : rows)
        table.columns = std::max(table.columns, int(row.size()));
    // rows is captured by reference, so the list must outlive the returned table, as it does in
    // the overloads that use the table within the call. A column past a short row's end leaves
    // into untouched, which makes it an empty cell.
    table.cell = [&rows](int r, int c, XlsCell& into) {
        if (c < rows[r].size())
            into = rows[r][c];
    };
    return table;
}

namespace XlsWriter {

std::optional<double> numberOf(const XlsCell& cell)
{
    if (!cell.number)
        return std::nullopt;
    if (cell.value)
        return cell.value;
    bool isNumber = false;
    const double value = cell.text.toDouble(&isNumber);
    return isNumber ? std::optional<double>(value) : std::nullopt;
}

QString cutText(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    // When the last kept unit would be the high half of a surrogate pair, it goes too. With max
    // 4000 and a high surrogate at index 3999, 3999 units are kept.
    return text.left(text.at(max - 1).isHighSurrogate() ? max - 1 : max);
}

namespace {

// ---- Where the bytes go -----------------------------------------------------------------------

// The document as it is made: bytes appended at its end, and a few written again once known (the
// sheets' places in the globals, the header). In memory for build(), or straight into the file for
// write(), so that a long table is never held whole.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void append(const char* data, qsizetype size) = 0;
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Writes size bytes over what was appended at at.
    virtual void patch(qint64 at, const char* data, qsizetype size) = 0;
    virtual qint64 size() const = 0;
    // Called between rows: a place to give up when asked.
    virtual void between() {}
};

// Keeps the whole document in bytes. Its between() does nothing, so build() cannot be cancelled,
// and patch() overwrites in place, which needs at + size within what was already appended.
class MemorySink : public Sink
{
public:
    QByteArray bytes;
    using Sink::append;
    void append(const char* data, qsizetype size) override { bytes.append(data, size); }
    void patch(qint64 at, const char* data, qsizetype size) override { std::memcpy(bytes.data() + at, data, size); }
    qint64 size() const override { return bytes.size(); }
};

// Throws with the native form of path and the QSaveFile's own error text; failed opens, writes,
// seeks and commits all end here.
[[noreturn]] void cannotWrite(const QString& path, const QSaveFile& file)
{
    throw XlsError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Writes through to the borrowed QSaveFile, which must outlive the sink. It keeps its own count of
// appended bytes as the document's size, so sheet positions and sector sizes come from that count
// without querying the file.
class FileSink : public Sink
{
public:
    FileSink(QSaveFile& file, const QString& path, const std::atomic_bool* cancel)
        : m_file(file), m_path(path), m_cancel(cancel)
    {}
    using Sink::append;
    void append(const char* data, qsizetype size) override
    {
        // A short write counts as failure, since every later position is computed from m_size.
        if (m_file.write(data, size) != size)
            failed();
        m_size += size;
    }
    void patch(qint64 at, const char* data, qsizetype size) override
    {
        // A patch seeks back, overwrites, and seeks again to m_size, so the next append continues
        // after the last appended byte, not after the patched bytes.
        if (!m_file.seek(at) || m_file.write(data, size) != size || !m_file.seek(m_size))
            failed();
    }
    qint64 size() const override { return m_size; }
    // The throw leaves the QSaveFile uncommitted; its destructor then discards the temporary file,
    // so nothing appears at the path.
    void between() override
    {
        if (m_cancel && m_cancel->load())
            throw ExportCancelled();
    }

private:
    [[noreturn]] void failed() { cannotWrite(m_path, m_file); }
    QSaveFile& m_file;
    QString m_path;
    const std::atomic_bool* m_cancel;
    qint64 m_size = 0;
};

// ---- BIFF8 records --------------------------------------------------------------------------

class Biff
{
public:
    QByteArray data;

    // Each record is its type and body length as little-endian 16-bit values, followed by the
    // body; a body over 8224 bytes is refused.
    void record(quint16 type, const QByteArray& body)
    {
        if (body.size() > 8224)
            throw XlsError(QStringLiteral("record too long"));
        u16(data, type);
        u16(data, quint16(body.size()));
        data += body;
    }

    static void u8(QByteArray& b, quint8 v) { b.append(char(v)); }
    static void u16(QByteArray& b, quint16 v)
    {
        char raw[2];
        qToLittleEndian(v, raw);
        b.append(raw, 2);
    }
    static void u32(QByteArray& b, quint32 v)
    {
        char raw[4];
        qToLittleEndian(v, raw);
        b.append(raw, 4);
    }
    // The double's bit pattern is copied with memcpy and stored little-endian, so the value is
    // written exactly as held.
    static void f64(QByteArray& b, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char raw[8];
        qToLittleEndian(bits, raw);
        b.append(raw, 8);
    }
    // Each UTF-16 unit becomes two little-endian bytes; a surrogate pair passes through as its two
    // units.
    static void utf16(QByteArray& b, const QString& s)
    {
        for (const QChar c : s)
            u16(b, c.unicode());
    }
    // A text with a 16-bit length, always stored as UTF-16.
    static void longString(QByteArray& b, const QString& s)
    {
        u16(b, quint16(s.size()));
        u8(b, 0x01);
        utf16(b, s);
    }
    // A text with an 8-bit length, always stored as UTF-16.
    static void shortString(QByteArray& b, const QString& s)
    {
        // The length byte is s.size() cut to 8 bits, so s must stay under 256 units; sheet names
        // are cut to 31 before they reach here.
        u8(b, quint8(s.size()));
        u8(b, 0x01);
        utf16(b, s);
    }
};

// Only kind varies: appendWorkbook passes 0x0005 for the globals and appendWorksheet passes 0x0010
// for each sheet.
QByteArray bof(quint16 kind)
{
    QByteArray b;
    Biff::u16(b, 0x0600); // BIFF8
    Biff::u16(b, kind);
    Biff::u16(b, 0x0DBB);
    Biff::u16(b, 0x07CC);
    Biff::u32(b, 0);
    Biff::u32(b, 6);
    return b;
}

QByteArray font()
{
    QByteArray b;
    Biff::u16(b, 200);    // 10 points
    Biff::u16(b, 0);      // no attributes
    Biff::u16(b, 0x7FFF); // automatic colour
    Biff::u16(b, 400);    // normal weight
    Biff::u16(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0x86); // GB2312 character set
    Biff::u8(b, 0);
    Biff::shortString(b, QStringLiteral("宋体"));
    return b;
}

// style chooses between the style XFs and the one cell XF; both kinds use font 0 and the General
// format.
QByteArray xf(bool style)
{
    QByteArray b;
    Biff::u16(b, 0);                       // font 0
    Biff::u16(b, 0);                       // format "General"
    Biff::u16(b, style ? 0xFFF5 : 0x0001); // locked; style records have no parent
    Biff::u8(b, 0x20);                     // bottom aligned
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, style ? 0xF4 : 0x00);
    Biff::u32(b, 0);
    Biff::u32(b, 0);
    Biff::u16(b, 0x20C0); // default pattern colours
    return b;
}

// The cell XF's index. Fifteen style XFs (0 to 14) are written before it, so it is the sixteenth;
// the column width records and every cell refer to it.
constexpr quint16 kCellXf = 15;

// Appends one worksheet to into: header, then rows [first, end) of rows. The records gather in a
// buffer that goes to into whenever it holds a MiB.
void appendWorksheet(Sink& into, const XlsTable& rows, int first, int end, int columns, const QList<int>& widths)
{
    constexpr qsizetype kBuffer = 1 << 20;
    Biff sheet;
    sheet.record(0x0809, bof(0x0010));
    // Widths beyond the table's columns are ignored, and a column past the end of widths gets no
    // width record.
    for (int c = 0; c < widths.size() && c < columns; ++c) {
        QByteArray b;
        Biff::u16(b, quint16(c));
        Biff::u16(b, quint16(c));
        // Pixels times 256 / 7: 70 px gives 2560. The clamp keeps the result between 256 and
        // 65535, so it fits the 16-bit field.
        Biff::u16(b, quint16(std::clamp(widths[c] * 256 / 7, 256, 65535)));
        Biff::u16(b, kCellXf);
        Biff::u16(b, 0);
        Biff::u16(b, 0);
        sheet.record(0x007D, b);
    }
    // The header plus end - first data rows: a full sheet gives 1 + 65535 = 65536, and an empty
    // table gives 0.
    const int count = rows.rows == 0 ? 0 : 1 + (end - first);
    {
        QByteArray b;
        Biff::u32(b, 0);
        Biff::u32(b, quint32(count));
        Biff::u16(b, 0);
        Biff::u16(b, quint16(columns));
        Biff::u16(b, 0);
        sheet.record(0x0200, b);
    }
    {
        QByteArray b;
        Biff::u16(b, 0x06B6);
        Biff::u16(b, 0);
        Biff::u16(b, 0);
        Biff::u32(b, 0x40);
        Biff::u16(b, 0);
        Biff::u16(b, 0);
        Biff::u32(b, 0);
        sheet.record(0x023E, b);
    }
    // The cells, each record written straight into the sheet's one buffer.
    QByteArray& out = sheet.data;
    // One cell is reused for the whole sheet and reset before each fill, because cell() is
    // promised an empty one.
    XlsCell cell;
    auto writeRow = [&](int source, int r) {
        for (int c = 0; c < columns; ++c) {
            cell = XlsCell();
            rows.cell(source, c, cell);
            const qsizetype at = out.size();
            // An ASCII cell is written as text before number and text are even looked at.
            if (cell.asciiLength > 0) {
                // As a text of these characters is written: UTF-16, one character to two bytes.
                const int length = cell.asciiLength;
                // Four bytes of record header and nine of row, column, XF, length and flag, then
                // two bytes per character: 10 characters make a record of 4 + 9 + 20 = 33 bytes.
                out.resize(at + 4 + 9 + 2 * length);
                char* p = out.data() + at;
                qToLittleEndian(quint16(0x0204), p);
                qToLittleEndian(quint16(9 + 2 * length), p + 2);
                qToLittleEndian(quint16(r), p + 4);
                qToLittleEndian(quint16(c), p + 6);
                qToLittleEndian(kCellXf, p + 8);
                qToLittleEndian(quint16(length), p + 10);
                p[12] = 0x01;
                for (int i = 0; i < length; ++i) {
                    // An ASCII byte followed by a zero byte is that character in little-endian
                    // UTF-16.
                    p[13 + 2 * i] = cell.ascii[i];
                    p[14 + 2 * i] = 0;
                }
                continue;
            }
            const std::optional<double> number = numberOf(cell);
            // A cell with neither a number nor text gets no record at all, which leaves it blank.
            if (!number && cell.text.isEmpty())
                continue;
            if (number) {
                const double value = *number;
                // Row, column and XF (6 bytes) plus the 8-byte double make the 14-byte body.
                out.resize(at + 4 + 14);
                char* p = out.data() + at;
                qToLittleEndian(quint16(0x0203), p);
                qToLittleEndian(quint16(14), p + 2);
                qToLittleEndian(quint16(r), p + 4);
                qToLittleEndian(quint16(c), p + 6);
                qToLittleEndian(kCellXf, p + 8);
                quint64 bits;
                std::memcpy(&bits, &value, sizeof bits);
                qToLittleEndian(bits, p + 10);
                continue;
            }
            // The text is cut to kMaxText units first, so the body is at most 6 + 3 + 8000 = 8009
            // bytes and passes the check below.
            const QString text = cutText(cell.text, kMaxText);
            const qsizetype length = text.size();
            const qsizetype body = 6 + 3 + 2 * length;
            if (body > 8224)
                throw XlsError(QStringLiteral("record too long"));
            out.resize(at + 4 + body);
            char* p = out.data() + at;
            qToLittleEndian(quint16(0x0204), p);
            qToLittleEndian(quint16(body), p + 2);
            qToLittleEndian(quint16(r), p + 4);
            qToLittleEndian(quint16(c), p + 6);
            qToLittleEndian(kCellXf, p + 8);
            qToLittleEndian(quint16(length), p + 10);
            p[12] = 0x01;
            // The QString's UTF-16 units are copied straight into place as little-endian, with no
            // intermediate array.
            qToLittleEndian<quint16>(text.utf16(), length, p + 13);
        }
    };
    // Reserved past the flush size, so the rest of a row's records usually fit without
    // reallocating after the buffer crosses 1 MiB.
    out.reserve(kBuffer + 64 * 1024);
    // The header (source row 0) opens every sheet as its row 0; data row r becomes sheet row 1 + r
    // - first.
    if (rows.rows > 0)
        writeRow(0, 0);
    for (int r = first; r < end; ++r) {
        writeRow(r, 1 + r - first);
        // The check runs after whole rows only. Once a MiB has gathered it goes to into, the
        // buffer is reused, and between() lets a FileSink stop on cancel about once per MiB of
        // cells.
        if (out.size() >= kBuffer) {
            into.append(out);
            out.resize(0);
            into.between();
        }
    }
    sheet.record(0x000A, {});
    into.append(out);
}

// Appends the workbook stream to out.
void appendWorkbook(Sink& out, const XlsTable& rows, const QList<int>& widths, const QString& sheetName)
{
    const int columns = rows.columns;
    if (columns > 256)
        throw XlsError(QStringLiteral("表格列数超出了Excel工作表的256列上限"));
    // Each worksheet holds the header and as many data rows as fit beside it.
    const int perSheet = kMaxRows - 1;
    const int dataRows = std::max(0, rows.rows - 1);
    // For 100000 rows, the 99999 data rows at 65535 per sheet need 2 sheets; the second gets
    // source rows 65536 to 99999. A table of only a header, or of no rows, still gets one sheet.
    const int sheets = std::max(1, (dataRows + perSheet - 1) / perSheet);

    // Workbook globals.
    Biff globals;
    globals.record(0x0809, bof(0x0005));
    {
        QByteArray b;
        Biff::u16(b, 1200); // UTF-16
        globals.record(0x0042, b);
    }
    {
        QByteArray b;
        for (quint16 v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258})
            Biff::u16(b, v);
        globals.record(0x003D, b);
    }
    // The same font record is written five times, and every XF refers to font 0.
    for (int i = 0; i < 5; ++i)
        globals.record(0x0031, font());
    for (int i = 0; i < 15; ++i)
        globals.record(0x00E0, xf(true));
    globals.record(0x00E0, xf(false));
    {
        QByteArray b;
        Biff::u16(b, 0x8000); // built-in style of XF 0
        Biff::u8(b, 0);       // "Normal"
        Biff::u8(b, 0xFF);
        globals.record(0x0293, b);
    }
    QList<int> positionsAt;
    for (int s = 0; s < sheets; ++s) {
        const QString name = XlsWriter::sheetName(sheetName, s);
        QByteArray sheetEntry;
        Biff::u32(sheetEntry, 0); // sheet position, set below
        Biff::u8(sheetEntry, 0);  // visible
        Biff::u8(sheetEntry, 0);  // worksheet
        Biff::shortString(sheetEntry, name);
        // The +4 skips the record's type and length, so each entry points at the position field
        // that starts its body.
        positionsAt << int(globals.data.size()) + 4;
        globals.record(0x0085, sheetEntry);
    }
    globals.record(0x000A, {});

    // base is where the workbook stream begins, after the reserved header sector, and each sheet
    // position is an offset from it.
    const qint64 base = out.size();
    out.append(globals.data);
    for (int s = 0; s < sheets; ++s) {
        // Each sheet's place in the stream, known once the sheets before it are written.
        char position[4];
        // Patched just before the sheet is appended, while out.size() is still where that sheet
        // will start.
        qToLittleEndian(quint32(out.size() - base), position);
        out.patch(base + positionsAt[s], position, 4);
        const int first = 1 + s * perSheet;
        appendWorksheet(out, rows, first, std::min(rows.rows, first + perSheet), columns, widths);
    }
}

// ---- Compound document ----------------------------------------------------------------------

constexpr int kSector = 512;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

void put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// A 128-byte entry: the name in UTF-16, the name's byte length counting a terminator ("Workbook"
// gives 2 * 9 = 18), type, child, first sector and size. Fields not written stay zero, and the
// name must fit in the 64 bytes before the length.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i)
        qToLittleEndian(quint16(name.at(i).unicode()), e.data() + 2 * i);
    qToLittleEndian(quint16(2 * (name.size() + 1)), e.data() + 64);
    e[66] = char(type);
    e[67] = 1; // black
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

// Ends the compound document around the workbook stream that out holds after its first sector,
// which was left for the header: pads the stream, appends the sector tables and the directory, and
// writes the header over the first sector.
void finishCompoundDocument(Sink& out)
{
    // A stream under 4096 bytes would belong in the mini stream; padding keeps it in ordinary sectors.
    const auto streamSize = [&out] { return out.size() - kSector; };
    // A 3000-byte stream, for example, gets 1096 zero bytes to reach 4096.
    if (streamSize() < 4096)
        out.append(QByteArray(int(4096 - streamSize()), '\0'));
    // The stream is then rounded up to whole sectors: 5000 bytes give (5000 + 511) / 512 = 10
    // sectors and 120 more zero bytes. workbookSize is the padded size.
    const quint32 dataSectors = quint32((streamSize() + kSector - 1) / kSector);
    out.append(QByteArray(int(qint64(dataSectors) * kSector - streamSize()), '\0'));
    const quint32 workbookSize = quint32(streamSize());

    // Sectors: workbook, DIFAT, FAT, directory. The FAT must also cover itself and the DIFAT.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // The table sizes are repeated until they no longer change. For 20000 data sectors: 157 FAT
    // and 1 DIFAT, then 158 and 1, then 158 and 1 again, and the loop stops. For 8 data sectors,
    // the first round already needs 1 FAT sector and no DIFAT.
    for (;;) {
        const quint32 total = dataSectors + difatSectors + fatSectors + 1;
        const quint32 needFat = (total + 127) / 128;
        // The header holds the first 109 FAT sector numbers, and each DIFAT sector holds 127 more.
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // Sector numbers count from the sector after the header, so the workbook takes sectors 0 to
    // dataSectors - 1.
    const quint32 difatStart = dataSectors;
    const quint32 fatStart = difatStart + difatSectors;
    const quint32 dirSector = fatStart + fatSectors;

    // Each FAT sector holds 128 four-byte entries. The workbook's sectors chain one to the next,
    // the DIFAT and FAT sectors are marked as such, the single directory sector ends its own
    // chain, and every remaining entry stays free.
    QList<quint32> fat(int(fatSectors) * 128, kFree);
    for (quint32 s = 0; s < dataSectors; ++s)
        fat[int(s)] = (s + 1 < dataSectors) ? s + 1 : kEndOfChain;
    for (quint32 s = 0; s < difatSectors; ++s)
        fat[int(difatStart + s)] = kDifatSector;
    for (quint32 s = 0; s < fatSectors; ++s)
        fat[int(fatStart + s)] = kFatSector;
    fat[int(dirSector)] = kEndOfChain;

    QByteArray headerSector(kSector, '\0');
    char* header = headerSector.data();
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, sizeof signature);
    qToLittleEndian(quint16(0x003E), header + 24);
    qToLittleEndian(quint16(0x0003), header + 26);
    qToLittleEndian(quint16(0xFFFE), header + 28);
    qToLittleEndian(quint16(9), header + 30);
    qToLittleEndian(quint16(6), header + 32);
    qToLittleEndian(quint32(fatSectors), header + 44);
    qToLittleEndian(quint32(dirSector), header + 48);
    qToLittleEndian(quint32(4096), header + 56);
    qToLittleEndian(quint32(kEndOfChain), header + 60);
    qToLittleEndian(quint32(0), header + 64);
    qToLittleEndian(quint32(difatSectors ? difatStart : kEndOfChain), header + 68);
    qToLittleEndian(quint32(difatSectors), header + 72);
    // The first 109 FAT sector numbers go in the header, with kFree in the slots left over.
    for (int i = 0; i < 109; ++i)
        qToLittleEndian(quint32(quint32(i) < fatSectors ? fatStart + quint32(i) : kFree), header + 76 + 4 * i);

    for (quint32 d = 0; d < difatSectors; ++d) {
        QByteArray sector(kSector, '\0');
        for (int i = 0; i < 127; ++i) {
            const quint32 index = 109 + d * 127 + quint32(i);
            put32(sector, 4 * i, index < fatSectors ? fatStart + index : kFree);
        }
        // A DIFAT sector's last four bytes link to the next DIFAT sector, or end the chain on the
        // last one.
        put32(sector, 508, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
        out.append(sector);
    }
    QByteArray fatBytes(fat.size() * 4, '\0');
    for (int i = 0; i < fat.size(); ++i)
        put32(fatBytes, 4 * i, fat[i]);
    out.append(fatBytes);

    QByteArray directory;
    // The root's child is entry 1, the Workbook. Its start is kEndOfChain and its size 0, since no
    // mini stream is written.
    directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directory += directoryEntry(QStringLiteral("Workbook"), 2, kNoStream, 0, workbookSize);
    // Two blank entries fill the directory sector to 4 * 128 = 512 bytes, with the name length and
    // the byte at 67 cleared.
    QByteArray unused = directoryEntry(QString(), 0, kNoStream, 0, 0);
    unused[64] = 0;
    unused[67] = 0;
    directory += unused;
    directory += unused;
    out.append(directory);
    // The header is written last, over the zero sector reserved at offset 0, because the sector
    // counts are only known now.
    out.patch(0, headerSector.constData(), kSector);
}

// The whole document into out: the header's sector left for last, the workbook stream, the tables.
void writeDocument(Sink& out, const XlsTable& table, const QList<int>& widths, const QString& sheetName)
{
    // This zero sector makes the workbook stream start at offset 512, which is how
    // finishCompoundDocument measures it as out.size() - 512.
    out.append(QByteArray(kSector, '\0'));
    appendWorkbook(out, table, widths, sheetName);
    finishCompoundDocument(out);
}

} // namespace

QByteArray build(const QList<QList<XlsCell>>& rows, const QList<int>& widths, const QString& sheetName)
{
    return build(tableOf(rows), widths, sheetName);
}

QByteArray build(const XlsTable& table, const QList<int>& widths, const QString& sheetName)
{
    // The whole document is held in memory, and no cancel flag is consulted.
    MemorySink document;
    writeDocument(document, table, widths, sheetName);
    return document.bytes;
}

void write(const QString& path, const QList<QList<XlsCell>>& rows, const QList<int>& widths, const QString& sheetName,
           const std::atomic_bool* cancel)
{
    write(path, tableOf(rows), widths, sheetName, cancel);
}

void write(const QString& path, const XlsTable& table, const QList<int>& widths, const QString& sheetName,
           const std::atomic_bool* cancel)
{
    // A flag already set stops the write before the file is opened, so no temporary file is made.
    if (cancel && cancel->load())
        throw ExportCancelled();
    // Written into the file as it is made (the file takes its name only once whole), so that a long
    // table never sits in memory as a workbook.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file);
    FileSink document(file, path, cancel);
    writeDocument(document, table, widths, sheetName);
    // Checked once more because between() runs only after a flushed MiB, and the last sheet's tail
    // and the tables come after the final check.
    if (cancel && cancel->load())
        throw ExportCancelled();
    // Only commit() puts the file at path; any throw before it leaves the existing file as it was.
    if (!file.commit())
        cannotWrite(path, file);
}

QString sheetName(const QString& first, int index)
{
    // Later names count on from the number at the end of first: "Sheet1" gives "Sheet2" for index
    // 1.
    if (index == 0)
        return first.left(31);
    qsizetype digits = first.size();
    while (digits > 0 && first[digits - 1].isDigit())
        --digits;
    // A name without trailing digits counts from 1, so "Data" gives "Data2", "Data3". "Report09"
    // counts from 9, so index 2 gives "Report11" and the leading zero is lost.
    const int start = digits < first.size() ? first.mid(digits).toInt() : 1;
    return (first.left(digits) + QString::number(start + index)).left(31);
}

} // namespace XlsWriter
