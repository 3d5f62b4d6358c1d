#include "core/ledger/Ledger.h"

#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "core/util/mylib.h"

#include <array>

namespace Ledger {

namespace {
// Texts that repeat down a listing (sources, notes) kept once: a text found in its slot, compared
// by its UTF-8 bytes as SQLite keeps them, is given the place it already has in the listing's
// texts instead of being kept again.
class TextPlaces
{
public:
    explicit TextPlaces(TextPool& texts)
        : m_texts(texts)
    {}
    qint32 get(QByteArrayView utf8)
    {
        if (utf8.isEmpty())
            return 0;
        const size_t hash = qHash(utf8);
        Slot& slot = m_slots[hash % m_slots.size()];
        // A text that only shares the slot is told apart by its hash, without comparing the bytes.
        if (slot.place == 0 || slot.hash != hash || m_texts.bytes(slot.place) != utf8) {
            slot.place = m_texts.add(utf8);
            slot.hash = hash;
        }
        return slot.place;
    }

private:
    struct Slot
    {
        qint32 place = 0;
        size_t hash = 0;
    };
    TextPool& m_texts;
    std::array<Slot, 1021> m_slots;
};

const QString kEntryColumns = QStringLiteral("SELECT id, fin, fm, fda, dem FROM mycount");

// The statement that lists from..to: a short period is found through the date index and sorted, a
// long one read straight through the table, already in key order (the order entries were made).
QString betweenSql(const QDate& from, const QDate& to)
{
    return from.daysTo(to) <= kLongPeriodDays
               ? kEntryColumns + QStringLiteral(" WHERE fda >= ? AND fda <= ? ORDER BY id")
               : kEntryColumns + QStringLiteral(" NOT INDEXED WHERE fda >= ? AND fda <= ?");
}

// About how many entries from..to holds, read from the indexes alone: counted for a short period,
// for a long one the share of the keys that the period's share of the stored days would hold.
qsizetype expectedCount(Tdm& dm, const QDate& from, const QDate& to)
{
    qsizetype expected = 0;
    if (from.daysTo(to) <= kLongPeriodDays) {
        dm.rows(QStringLiteral("SELECT count(*) FROM mycount WHERE fda >= ? AND fda <= ?"),
                {Dates::toText(from), Dates::toText(to)}, [&](const RawRow& r) { expected = r.integer(0); });
        return expected;
    }
    // Each in a query of its own, so that each is read off an index end rather than a scan.
    dm.rows(QStringLiteral("SELECT (SELECT max(id) FROM mycount), (SELECT min(fda) FROM mycount), "
                           "(SELECT max(fda) FROM mycount)"),
            {}, [&](const RawRow& r) {
                const qint64 keys = r.integer(0);
                const QDate first = Dates::fromStored(r.bytes(1));
                const QDate last = Dates::fromStored(r.bytes(2));
                if (keys <= 0 || !first.isValid() || !last.isValid())
                    return;
                const QDate a = std::max(first, from);
                const QDate b = std::min(last, to);
                if (a > b)
                    return;
                const double share = double(a.daysTo(b) + 1) / double(first.daysTo(last) + 1);
                expected = qsizetype(double(keys) * share * 1.05) + 16;
            });
    return expected;
}

QVariantList fields(const Entry& e)
{
    return {Store::requiredTitle(e.fin, QStringLiteral("请选择或输入一下收入来源")), e.fm, Dates::toText(e.fda),
            CleanText::note(e.dem)};
}
} // namespace

QList<Entry> between(Tdm& dm, const QDate& from, const QDate& to, const std::atomic_bool* cancel)
{
    const Listing listing = listingBetween(dm, from, to, cancel);
    QList<Entry> out;
    out.reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i)
        out << Entry{listing.ids[i], listing.texts.at(listing.sources[i]), listing.amounts[i],
                     QDate::fromJulianDay(listing.days[i]), listing.texts.at(listing.notes[i])};
    return out;
}

Listing listingBetween(Tdm& dm, const QDate& from, const QDate& to, const std::atomic_bool* cancel)
{
    DbSession db(dm);
    Listing out;
    const qsizetype expected = expectedCount(dm, from, to);
    for (QList<qint64>* column : {&out.ids, &out.amounts, &out.days})
        column->reserve(expected);
    out.sources.reserve(expected);
    out.notes.reserve(expected);
    // Sources and notes share one list of texts, each place found by its UTF-8 bytes.
    TextPlaces sources(out.texts);
    TextPlaces notes(out.texts);
    db->rows(betweenSql(from, to), {Dates::toText(from), Dates::toText(to)}, [&](const RawRow& r) {
        if (cancel && (out.ids.size() & 1023) == 0 && cancel->load())
            throw Cancelled();
        out.ids << r.integer(0);
        out.sources << sources.get(r.bytes(1));
        out.amounts << r.integer(2);
        out.days << Dates::fromStored(r.bytes(3)).toJulianDay();
        out.notes << notes.get(r.bytes(4));
    });
    // Asked to stop while it read: nothing of it is shown, however far it came.
    if (cancel && cancel->load())
        throw Cancelled();
    return out;
}

std::optional<Entry> find(Tdm& dm, qint64 id)
{
    DbSession db(dm);
    std::optional<Entry> found;
    db->rows(kEntryColumns + QStringLiteral(" WHERE id = ?"), {id}, [&found](const RawRow& r) {
        found = Entry{r.integer(0), r.text(1), r.integer(2), Dates::fromStored(r.bytes(3)), r.text(4)};
    });
    return found;
}

qint64 add(Tdm& dm, const Entry& e)
{
    DbSession db(dm);
    return db->insert(QStringLiteral("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, ?)"), fields(e));
}

bool update(Tdm& dm, const Entry& e)
{
    DbSession db(dm);
    QVariantList values = fields(e);
    values << e.id;
    return db->exec(QStringLiteral("UPDATE mycount SET fin = ?, fm = ?, fda = ?, dem = ? WHERE id = ?"), values) > 0;
}

void remove(Tdm& dm, qint64 id)
{
    DbSession db(dm);
    db->exec(QStringLiteral("DELETE FROM mycount WHERE id = ?"), {id});
}

QList<MonthBar> lastTwelveMonths(Tdm& dm, const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    const QDate start = first.addMonths(-11);
    DbSession db(dm);
    QList<MonthBar> bars;
    for (int i = 0; i < 12; ++i) {
        const QDate from = start.addMonths(i);
        const QDate to = from.addMonths(1).addDays(-1);
        const auto rows = db->select(QStringLiteral("SELECT SUM(fm) FROM mycount WHERE fda >= ? AND fda <= ?"),
                                     {Dates::toText(from), Dates::toText(to)});
        const qint64 sum = rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
        bars << MonthBar{from, QStringLiteral("%1.%2").arg(from.year()).arg(from.month()), Money::toDouble(sum), sum};
    }
    return bars;
}

} // namespace Ledger
