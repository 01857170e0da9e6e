/*
 * Turns SIGINT and SIGTERM into a stop request: a waiting thread records the signal, calls the
 * hook and ends the process once the work counted by EventInProgress and Finishing drains.
 */
#include "app/StopRequest.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace envio::stop {

namespace {

std::atomic<int> requestedSignal{0};
std::atomic<int> eventsInProgress{0};
std::atomic<int> writesInProgress{0};

// How long the process may stay without an event in progress or a last write under way after a stop was
// asked for, and how long a stretch of last writes may hold it.
constexpr auto kGrace = std::chrono::seconds(3);
constexpr auto kMostFinishing = std::chrono::seconds(20);

std::function<void(const char*)>& phaseHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

void enterPhase(const char* phase) {
    if (phaseHook())
        phaseHook()(phase);
}

void waitAndEnd() {
    using Clock = std::chrono::steady_clock;
    auto idleSince = Clock::now();
    std::optional<Clock::time_point> finishingSince;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = Clock::now();
        if (writesInProgress.load() > 0) {
            if (!finishingSince)
                finishingSince = now;
            // Writes may hold the exit off for at most 20 seconds in a row; after that the process
            // ends even mid-write.
            if (now - *finishingSince >= kMostFinishing)
                _exit(exitCode());
            // The grace starts again when the writes end, so the process lives at least three more
            // seconds after them.
            idleSince = now;
            continue;
        }
        finishingSince.reset();
        if (eventsInProgress.load() > 0)
            idleSince = now;
        else if (now - idleSince >= kGrace)
            _exit(exitCode());
    }
}

} // namespace

void installHandlers(std::function<void()> onRequest) {
    // With these ignored, a write to a closed pipe or past the file-size limit fails with an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Threads inherit this mask, so it must be set before any other thread starts; a thread that
    // left the signals open could take one with its default action and end the process at once.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops, onRequest = std::move(onRequest)] {
        int signal = 0;
        while (sigwait(&stops, &signal) != 0) {
        }
        requestedSignal.store(signal);
        if (onRequest)
            onRequest();
        waitAndEnd();
    }).detach();
}

bool requested() {
    return requestedSignal.load() != 0;
}

int exitCode() {
    const int signal = requestedSignal.load();
    // SIGTERM (15) gives 143 and SIGINT (2) gives 130; with no request, 0.
    return signal ? 128 + signal : 0;
}

EventInProgress::EventInProgress() {
    ++eventsInProgress;
    enterPhase("evento");
}

EventInProgress::~EventInProgress() {
    --eventsInProgress;
}

Finishing::Finishing(const char* what) {
    ++writesInProgress;
    enterPhase(what);
}

Finishing::~Finishing() {
    --writesInProgress;
}

void setPhaseHookForTest(std::function<void(const char*)> hook) {
    phaseHook() = std::move(hook);
}

void requestForTest(int signal) {
    requestedSignal.store(signal);
}

void resetForTest() {
    requestedSignal.store(0);
}

} // namespace envio::stop
