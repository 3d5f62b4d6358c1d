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

// Makes sure the folder "syslib" exists under folder (ending in "/"); true when the database
// file is missing there and the set-up must be offered.
bool needed(const QString& folder);

struct Sink
{
    std::function<void(const QString&)> log; // one log line
    std::function<void(int)> progress;       // progress, 1 to 100
};

// Creates what is missing under folder: the file, then each table not yet present (letter case
// ignored), logging each creation. False when the file or a table could not be created; errors
// while connecting to the file raise StoreError.
bool run(Tdm& dm, const QString& folder, const Sink& sink);

} // namespace FirstRun
