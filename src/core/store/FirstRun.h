#pragma once
// First-run creation of the database: the folder, the file and whichever tables are missing.
#include <QString>
#include <functional>

class Tdm;

namespace FirstRun {

// The prompt shown before the set-up runs.
QString promptText();
// The notice shown when the file or a table could not be created.
QString failureText();

// Makes sure the folder "syslib" exists under folder (ending in "/"), the user's alone; true when
// the database file is missing there, or lacks any of its tables, and the set-up must be offered.
// A file that is not a database raises StoreError.
bool needed(const QString& folder);

struct Sink
{
    std::function<void(const QString&)> log; // one log line
    std::function<void(int)> progress;       // progress, 1 to 100
};

// Creates what is missing under folder, logging each creation: a missing file is built whole in a
// file beside it and renamed into place when complete; in an existing file each table not yet
// present (letter case ignored) is created. False, with the store's or the system's reason as the
// last log line, when the file or a table could not be created; errors while connecting to an
// existing file raise StoreError.
bool run(Tdm& dm, const QString& folder, const Sink& sink);

} // namespace FirstRun
