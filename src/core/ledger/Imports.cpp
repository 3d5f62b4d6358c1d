// Income entries brought in from a statement file.
#include "core/ledger/Imports.h"

#include "core/ledger/Sources.h"
#include "core/store/Schema.h"
#include "core/store/mydm.h"
#include "core/util/CleanText.h"
#include "core/util/Dates.h"
#include "core/util/mylib.h"

#include <QSet>

namespace Imports {

// Starts from the names already in mylb and compares each entry's source only after
// CleanText::title, so a name repeated down the file is listed once, at its first appearance.
QStringList newSources(Tdm& dm, qsizetype count, const EntryAt& entryAt)
{
    QSet<QString> listed;
    for (const QString& name : Sources::names(dm))
        listed.insert(name);
    QStringList added;
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = CleanText::title(entryAt(i).fin);
        if (!listed.contains(name)) {
            listed.insert(name);
            added << name;
        }
    }
    return added;
}

Written write(Tdm& dm, qsizetype count, const EntryAt& entryAt, const Job& job)
{
    Written w;
    // Worked out before the transaction begins, so the names to insert below are fixed in advance
    // and the same list is returned to the caller.
    w.newSources = newSources(dm, count, entryAt);
    const Store::OwnWork busy(QStringLiteral("导入收入记录"));
    DbSession db(dm);
    db->transaction([&] {
        // The previous import's keys and names are dropped here, so only this import can be undone
        // afterwards.
        db->exec(QStringLiteral("DELETE FROM myimport"));
        db->exec(QStringLiteral("DELETE FROM myimportsource"));
        for (const QString& name : std::as_const(w.newSources)) {
            db->exec(QStringLiteral("INSERT INTO mylb (lb) VALUES (?)"), {name});
            // Each new name is also noted in myimportsource, so that undoLast can later remove
            // exactly the names this import added.
            db->exec(QStringLiteral("INSERT INTO myimportsource (lb) VALUES (?)"), {name});
        }
        // The keys given now follow the largest one stored: the new entries are those above it.
        const QList<QSqlRecord> top = db->select(QStringLiteral("SELECT coalesce(max(id), 0) FROM mycount"));
        // An empty table gives 0. For example, with 500 as the largest key, the new entries are
        // 501 and up.
        const qint64 before = top.isEmpty() ? 0 : top.first().value(0).toLongLong();
        db->insertEach(QStringLiteral("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, ?)"), count,
                       [&](qsizetype i) {
                           // True for i = 0, 1024, 2048 and so on, so stopping and progress are
                           // checked once per 1024 entries, starting with the first.
                           if ((i & 1023) == 0) {
                               job.stopIfAsked();
                               job.report(i, count);
                           }
                           const Entry e = entryAt(i);
                           // With no entries, firstDay and lastDay stay invalid.
                           if (!w.firstDay.isValid() || e.fda < w.firstDay)
                               w.firstDay = e.fda;
                           if (!w.lastDay.isValid() || e.fda > w.lastDay)
                               w.lastDay = e.fda;
                           return QVariantList{CleanText::title(e.fin), e.fm, Dates::toText(e.fda), CleanText::note(e.dem)};
                       });
        // Stores every key above before as this import's entries.
        db->exec(QStringLiteral("INSERT INTO myimport (entry) SELECT id FROM mycount WHERE id > ?"), {before});
        // The last moment to stop: what follows is the commit.
        job.stopIfAsked();
        job.finish();
    });
    // Only set once the transaction has returned, so a stop or a failure leaves no count.
    w.entries = int(count);
    return w;
}

int lastCount(Tdm& dm)
{
    DbSession db(dm);
    // The join counts only keys whose entries still exist, so entries deleted after the import are
    // not counted.
    const QList<QSqlRecord> rows =
        db->select(QStringLiteral("SELECT count(*) FROM myimport JOIN mycount ON mycount.id = myimport.entry"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

int undoLast(Tdm& dm)
{
    DbSession db(dm);
    int removed = 0;
    db->transaction([&] {
        // The number of entries deleted becomes the result.
        removed = db->exec(QStringLiteral("DELETE FROM mycount WHERE id IN (SELECT entry FROM myimport)"));
        db->exec(QStringLiteral("DELETE FROM myimport"));
        // The source names the import added go too, unless an entry uses them now.
        db->exec(QStringLiteral("DELETE FROM mylb WHERE lb IN (SELECT lb FROM myimportsource) "
                                "AND NOT EXISTS (SELECT 1 FROM mycount WHERE fin = mylb.lb)"));
        db->exec(QStringLiteral("DELETE FROM myimportsource"));
    });
    return removed;
}

} // namespace Imports
