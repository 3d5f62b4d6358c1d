#pragma once
// Income entries brought in from a statement file: written in one transaction with the ledger's
// own rules, their new source names listed (table mylb), and the keys of the last import kept
// (table myimport) so that it can be undone until the next one.
#include "core/ledger/Ledger.h"
#include "core/util/Job.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <functional>

class Tdm;

namespace Imports {

struct Written
{
    int entries = 0;
    QStringList newSources; // the source names that were not listed yet, in the order met
    QDate firstDay;         // the first and last day of the entries written; invalid when none were
    QDate lastDay;
};

// The entries to write, one at a time: a long statement's rows become entries only as they are
// written.
using EntryAt = std::function<Entry(qsizetype)>;

// The source names of entries not listed yet, in the order met.
QStringList newSources(Tdm& dm, qsizetype count, const EntryAt& entryAt);
// Writes count entries (texts cleaned as the ledger cleans them), lists their new source names and
// keeps their keys as the last import, replacing the one before; all of it or nothing. Raises
// StoreError, or Job::Stopped (nothing written) when job asks it to stop before the commit.
Written write(Tdm& dm, qsizetype count, const EntryAt& entryAt, const Job& job = {});
inline Written write(Tdm& dm, const QList<Entry>& entries, const Job& job = {})
{
    return write(dm, entries.size(), [&entries](qsizetype i) { return entries[i]; }, job);
}
// How many entries of the last import are still stored; 0 when there is nothing to undo.
int lastCount(Tdm& dm);
// Removes the entries of the last import that are still stored, and the source names it added that
// no entry uses any more, and forgets it; how many entries.
int undoLast(Tdm& dm);

} // namespace Imports
