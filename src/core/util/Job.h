#pragma once
// What a long routine of the core is given by whoever runs it: a flag asking it to stop, a place to
// say how far it has come, and a place to say that it can no longer stop. A routine that stops on
// the flag leaves everything as it was and raises Job::Stopped.
#include <QtGlobal>
#include <atomic>
#include <functional>

struct Job
{
    // Raised by a routine that stopped because it was asked to; nothing it did is kept.
    struct Stopped
    {
    };

    const std::atomic_bool* stop = nullptr;
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<void()> finishing;

    bool stopAsked() const { return stop && stop->load(); }
    // Raises Stopped when the routine was asked to stop.
    void stopIfAsked() const
    {
        if (stopAsked())
            throw Stopped();
    }
    void report(qint64 done, qint64 total) const
    {
        if (progress)
            progress(done, total);
    }
    // Says that from now on the routine runs to its end; the last moment a stop is looked at.
    void finish() const
    {
        if (finishing)
            finishing();
    }
};
