#include "util/mylib.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString Tmylib::getpath()
{
    if (!programFolderOverride().isEmpty())
        return withSlash(programFolderOverride());
    return withSlash(QCoreApplication::applicationDirPath());
}

void Tmylib::setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

void Tmylib::mycreate(const QString& S, const QString& sub)
{
    // Only an entry that is a folder with exactly this name (letter case counts) is a match.
    QDirIterator it(S, QDir::AllEntries | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir() && it.fileName() == sub)
            return;
    }
    // A missing S, a file named sub or a missing write right make this fail; nothing is reported.
    QDir().mkdir(S + sub);
}

QString Tmylib::trim(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

void Tmylib::Delay(int MSecs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (MSecs <= 0)
        return;
    // A local event loop waits without spinning and keeps windows painting and answering.
    QEventLoop loop;
    QTimer::singleShot(MSecs, &loop, &QEventLoop::quit);
    loop.exec();
}
