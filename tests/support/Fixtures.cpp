/*
 * Provides test fixtures. TempProgramFolder points the program folder at a temporary directory
 * while it lives, and FreshDatabase runs the first run in such a folder and owns the data module.
 * rawExec and rawValue reach the SQLite file through a separate connection named "raw".
 */
#include "support/Fixtures.h"

#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/mylib.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

TempProgramFolder::TempProgramFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary program folder");
    Tmylib::setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    // An empty folder returns getpath() to the executable's folder.
    Tmylib::setProgramFolder(QString());
}

QString TempProgramFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempProgramFolder::dbPath() const
{
    return Tdm::dbPath(path());
}

FreshDatabase::FreshDatabase()
    : m_dm(std::make_unique<Tdm>())
{
    // m_folder is declared before m_dm, so the folder is already set when the first run uses it.
    if (!FirstRun::run(*m_dm, m_folder.path(), {[](const QString&) {}, [](int) {}}))
        qFatal("the first run failed in a fresh folder");
}

// Defined here, where Tdm is complete, because unique_ptr needs the full type to delete it.
FreshDatabase::~FreshDatabase() = default;

void rawExec(const QString& path, const QStringList& statements)
{
    {
        // The inner scope ends db and q before removeDatabase, which would otherwise find the
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(s + ": " + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
}

QString rawValue(const QString& path, const QString& sql)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // A failed open, a failed query or no row leaves the empty string.
            if (q.exec(sql) && q.next())
                value = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
    return value;
}
