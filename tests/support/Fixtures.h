#pragma once
// Core-side test fixtures: a temporary program folder, with or without a fresh database.
// Linked by every test, the tests of pure logic included (no widgets here).
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class Tdm;

// A fresh program folder for one test; the program is pointed at it while this lives, and the
// folder is removed with it.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    // The folder, ending in "/".
    QString path() const;
    // program folder + "syslib/funlib.mdb"
    QString dbPath() const;

private:
    QTemporaryDir m_dir;
};

// Runs statements on the file at path through a connection of the test's own, not the program's.
void rawExec(const QString& path, const QStringList& statements);
// The first value that sql gives on the file at path, through the test's own connection.
QString rawValue(const QString& path, const QString& sql);

// A temporary program folder holding a database made by the first run, and the data module on it.
class FreshDatabase
{
public:
    FreshDatabase();
    ~FreshDatabase();
    Tdm& dm() { return *m_dm; }
    const TempProgramFolder& folder() const { return m_folder; }

private:
    TempProgramFolder m_folder;
    std::unique_ptr<Tdm> m_dm;
};
