#include "support/Fixtures.h"

#include "store/FirstRun.h"
#include "store/mydm.h"
#include "util/mylib.h"

#include <QtTest>

TempProgramFolder::TempProgramFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary program folder");
    Tmylib::setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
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
    if (!FirstRun::run(*m_dm, m_folder.path(), {[](const QString&) {}, [](int) {}}))
        qFatal("the first run failed in a fresh folder");
}

FreshDatabase::~FreshDatabase() = default;
