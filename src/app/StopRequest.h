#pragma once

#include <functional>

namespace envio::stop {

// SIGINT and SIGTERM ask the process to stop: the send run in progress finishes the event it is applying
// (applied, stamped and journaled, or left wholly pending), then what it writes last (the journal merge, the
// summary, the metrics), and the process ends with 128 + the signal's number. The signals are taken on a
// thread of the program's own, so that no handler of a library runs on them; a process that has neither an
// event in progress nor a last write under way for a few seconds after the request (blocked outside the
// database, say on a full output pipe) ends at once, and a last write is waited for at most 20 seconds.
//
// Call first thing in main, before any other thread exists: the signals stay blocked in every thread started
// afterwards. Also ignores SIGPIPE and SIGXFSZ, so that a closed output pipe or a journal at the file-size
// limit fail their writes instead of killing the process. `onRequest` runs on the signal thread.
void installHandlers(std::function<void()> onRequest = {});

// Whether a stop was asked for, and the exit code that tells how (128 + signal number; 0 when not asked).
bool requested();
int exitCode();

// Marks an event being applied: a stop waits for it.
class EventInProgress {
public:
    EventInProgress();
    ~EventInProgress();
    EventInProgress(const EventInProgress&) = delete;
    EventInProgress& operator=(const EventInProgress&) = delete;
};

// Marks a write that must not be cut by a stop (the journal merge, the summary, the metrics): a stop waits
// for it, within its bound. `what` names it ("diario", "resumen", "metricas").
class Finishing {
public:
    explicit Finishing(const char* what);
    ~Finishing();
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;
};

// For tests: called as every event ("evento") and every last write begins, with its name.
void setPhaseHookForTest(std::function<void(const char* phase)> hook);

// For tests: asks for a stop as the given signal would, without the signal.
void requestForTest(int signal);
void resetForTest();

} // namespace envio::stop
