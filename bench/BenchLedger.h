#pragma once
// The program folder of a benchmark: a folder of its own with the database made as the first start
// makes it, messages answered, today fixed, and a ledger of the benchmark's size: entries spread at
// random over the ten years up to today, their sources among twenty and every note the same, or,
// with unique, a source and a note of their own for every entry (the listing can then share no text).
#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/Clock.h"
#include "core/util/Dates.h"
#include "core/util/mylib.h"
#include "gui/pages/ledger/IncomePage.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/MsgBox.h"

#include "Measure.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

inline void fillLedger(Tdm& data, int entries, const QDate& today, bool unique)
{
    const QDate first = today.addYears(-10);
    const int days = int(first.daysTo(today)) + 1;
    QRandomGenerator random(20261213);
    QElapsedTimer fill;
    fill.start();
    DbSession db(data);
    db->transaction([&] {
        db->insertEach(QStringLiteral("INSERT INTO mycount (fin, fm, fda, dem) VALUES (?, ?, ?, ?)"), entries,
                       [&](qsizetype i) -> QVariantList {
                           const QDate day = first.addDays(random.bounded(days));
                           const qint64 amount = random.bounded(1, 5000000);
                           if (unique)
                               return {QStringLiteral("来源%1").arg(i), amount, Dates::toText(day),
                                       QStringLiteral("第%1笔收入的备注").arg(i)};
                           return {QStringLiteral("来源%1").arg(random.bounded(20)), amount, Dates::toText(day),
                                   QStringLiteral("备注")};
                       });
    });
    std::printf("filled %d entries over ten years (%s texts) in %.0f ms\n", entries, unique ? "unique" : "repeated",
                double(fill.elapsed()));
}

class BenchLedger
{
public:
    BenchLedger(int entries, bool unique)
    {
        Tmylib::setProgramFolder(m_dir.path());
        FirstRun::run(m_data, Tmylib::getpath(), {[](const QString&) {}, [](int) {}});
        MsgBox::setHandler([](const MsgBox::Request&) { return QMessageBox::Ok; });
        Clock::set(today());
        fillLedger(m_data, entries, today(), unique);
    }
    static QDate today() { return QDate(2026, 12, 13); }
    Tdm& data() { return m_data; }

private:
    QTemporaryDir m_dir;
    Tdm m_data;
};

// An export of every row the page lists into path (its type by its ending): its time, the peak
// memory it holds above the listing, and its file's size. The file is removed after.
struct ExportFigures
{
    double ms;
    double peakMiB;
    double fileMiB;
};
inline ExportFigures exportAll(IncomePage* page, const QString& path)
{
    FileChooser::setHandler([path](const FileChooser::Request&) { return path; });
    resetPeak();
    const long listing = rssKiB();
    ExportFigures figures;
    figures.ms = timedMs([page] { page->SpeedButton7Click(); });
    figures.peakMiB = double(peakKiB() - listing) / 1024;
    figures.fileMiB = double(QFileInfo(path).size()) / (1024 * 1024);
    QFile::remove(path);
    return figures;
}
