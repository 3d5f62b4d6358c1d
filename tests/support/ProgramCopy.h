#pragma once
// The real program started as a user would start it, copied into a folder of its own so that it
// keeps its files there.
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

class ProgramCopy
{
public:
    // exe: the program to copy; instance: its single-instance slot; extra: environment variables
    // of its own (they replace the usual ones; an empty value removes the variable). It runs on the
    // offscreen platform unless extra says otherwise. readErrors keeps its error output to be read.
    ProgramCopy(const QString& exe, const QString& folder, const QString& instance,
                const QHash<QString, QString>& extra = {}, bool readErrors = false);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    QProcess process;
};

// The property of the first visible window on the X server of DISPLAY that xdotool search finds
// with the given arguments, as xprop prints it; empty when no window matches.
QString xWindowProperty(const QStringList& search, const QString& property);
// The class (WM_CLASS) of the main or set-up window of the program running as pid once it shows
// on the X server of DISPLAY, read with xdotool and xprop; empty when none shows within 20 s.
// (Other tests may show the program's windows on the same server at the same time.)
QString shownWindowClass(qint64 pid);
