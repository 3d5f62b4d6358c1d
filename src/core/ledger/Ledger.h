#pragma once
// Income entries (table mycount) and the sums the ledger shows.
#include "core/util/TextPool.h"

#include <QDate>
#include <QList>
#include <QString>
#include <atomic>
#include <optional>

class Tdm;

struct Entry
{
    qint64 id = 0; // key, assigned by the store
    QString fin;   // income source
    qint64 fm = 0; // amount in ten-thousandths
    QDate fda;     // day received
    QString dem;   // note
};

struct MonthBar
{
    QDate month;   // first day of the month
    QString label; // "2016.3"
    double value;  // the month's income
    qint64 sum;    // the same, exactly, in ten-thousandths
};

namespace Ledger {

// Raised by the ledger's long reads (between(), a statement's reading) when their cancel flag is set.
struct Cancelled
{
};

// Periods longer than this many days return a good part of the ledger and are read straight
// through the table; reading them may take a while.
inline constexpr qint64 kLongPeriodDays = 62;

// Entries dated from..to, both days included, in store order. When cancel is given and becomes
// true while the entries are read, raises Cancelled.
QList<Entry> between(Tdm& dm, const QDate& from, const QDate& to, const std::atomic_bool* cancel = nullptr);
// A listing kept by columns, the way a grid keeps it, so that a long one goes on screen without
// being copied: each entry's key, amount and day (a Julian day number), and its source and note
// as places in texts, where each text stands once (or a few times), kept as its UTF-8 bytes.
struct Listing
{
    QList<qint64> ids;
    QList<qint64> amounts;
    QList<qint64> days;
    TextPool texts;
    QList<qint32> sources;
    QList<qint32> notes;
    qsizetype size() const { return ids.size(); }
};
// The entries of between(), in the same order, as a listing.
Listing listingBetween(Tdm& dm, const QDate& from, const QDate& to, const std::atomic_bool* cancel = nullptr);
// The entry with this key, if it exists.
std::optional<Entry> find(Tdm& dm, qint64 id);
// Adds an entry (texts trimmed); returns its key.
qint64 add(Tdm& dm, const Entry& e);
// Changes the entry e.id (texts trimmed); false when it no longer exists.
bool update(Tdm& dm, const Entry& e);
// Deletes the entry with this key.
void remove(Tdm& dm, qint64 id);
// The income of each of the twelve months up to and including the month of today, oldest first.
QList<MonthBar> lastTwelveMonths(Tdm& dm, const QDate& today);

} // namespace Ledger
