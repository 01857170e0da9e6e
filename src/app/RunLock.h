#pragma once

#include <QString>

namespace envio {

// One send run per installation directory at a time, across processes: the operator's program (its button,
// its timer, its unattended start) and the headless runner all take this lock for the length of a run. It is
// an advisory lock on the directory itself, which the system drops when its holder ends, however it ends: no
// stale lock survives a killed process.
class RunLock {
public:
    // Tries to take the lock of the installation directory as it is stored now; never waits.
    RunLock();
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Whether this run may go ahead. Busy: another run of the same directory holds the lock. Failed: the lock
    // could not be taken for another reason (a directory on a network file system without locks, one the
    // user may not open): the run must not go ahead unguarded, since two runs at once would journal the same
    // lines and stamp the same events twice. A directory that does not exist (yet) is guarded through the
    // nearest one above it that does.
    enum class State { Taken, Busy, Failed };
    State state() const { return state_; }
    bool taken() const { return state_ == State::Taken; }
    // When Failed: what the operator or the runner's caller is told.
    QString failureText() const;

    // Takes the lock of a given directory (tests, tools).
    explicit RunLock(const QString& directory);

private:
    void take(const QString& directory);

    int fd_ = -1;
    State state_ = State::Taken;
    QString directory_;
    QString reason_;
};

// The text the operator or the runner's caller sees when the lock is held by another run.
QString runInProgressText();

} // namespace envio
