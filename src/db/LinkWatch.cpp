/*
 * Keeps every Slot in one process-wide registry under a mutex and starts, with the first Slot, a
 * single detached watchdog thread that wakes at least every 200 ms while slots exist and cuts the
 * link of each armed slot whose deadline passed. It cuts by aborting the attachment through
 * fb_cancel_operation or, before a handle is set, by shutting down the socket recorded for the
 * slot. Arming only writes atomics and takes no lock. The socket a thread connects while an
 * Attaching lives is recorded through a thread-local slot pointer, set by connecting and cleared
 * by closing.
 */
#include "db/LinkWatch.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace envio {

namespace {

using Clock = std::chrono::steady_clock;

// Time points are kept as raw tick counts so atomics can hold them; 0 stands for an idle slot.
std::int64_t ticks(Clock::time_point t) {
    return t.time_since_epoch().count();
}

Clock::time_point timeOf(std::int64_t t) {
    return Clock::time_point(Clock::duration(t));
}

// How often the watchdog looks at the armed slots; a cut comes at most this late.
constexpr auto kLookEvery = std::chrono::milliseconds(200);

// The slots of the process and the thread that watches them. The lock also keeps a slot alive while the
// watchdog cuts its link.
struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<LinkWatch::Slot*> slots;
    bool watching = false;
};

Registry& registry() {
    static Registry* r = new Registry; // never destroyed: the watchdog may outlive static destruction
    return *r;
}

// Thread-local, so a socket hook on one thread reaches only the slot that thread is attaching.
thread_local LinkWatch::Slot* attachingSlot = nullptr;

} // namespace

LinkWatch::Slot::Slot(std::string label, std::chrono::seconds bound)
    : label_(std::move(label)), bound_(bound) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    r.slots.push_back(this);
    if (!r.watching) {
        r.watching = true;
        std::thread([] {
            Registry& reg = registry();
            std::unique_lock guard(reg.lock);
            for (;;) {
                // With no slots the thread sleeps until a slot is added; otherwise it rescans
                // after kLookEvery or on any notify.
                if (reg.slots.empty())
                    reg.changed.wait(guard);
                else
                    reg.changed.wait_for(guard, kLookEvery);
                const std::int64_t now = ticks(Clock::now());
                for (Slot* s : reg.slots) {
                    const std::int64_t deadline = s->deadline_.load();
                    // since_ is written last by arm and cleared first by disarm, so requiring both
                    // nonzero avoids acting on a half-armed slot; cut_ stops a second cut of the
                    // same slot.
                    if (s->since_.load() == 0 || deadline == 0 || now < deadline || s->cut_.load())
                        continue;
                    // The cut runs under the registry lock, so a slot's destructor, which takes
                    // that lock, waits until the cut is done.
                    s->cut_ = true;
                    if (s->handle_) {
                        ISC_STATUS_ARRAY status{};
                        isc_db_handle handle = s->handle_;
                        fb_cancel_operation(status, &handle, fb_cancel_abort);
                    } else {
#ifndef _WIN32
                        // The socket lock keeps closing or Attaching from clearing the number
                        // while it is being shut down.
                        const std::lock_guard socketGuard(s->socketLock_);
                        if (s->socket_ >= 0)
                            ::shutdown(s->socket_, SHUT_RDWR);
#endif
                    }
                }
            }
        }).detach();
    }
    r.changed.notify_all();
}

LinkWatch::Slot::~Slot() {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    std::erase(r.slots, this);
}

void LinkWatch::Slot::setHandle(isc_db_handle handle) {
    const std::lock_guard guard(registry().lock);
    handle_ = handle;
}

void LinkWatch::Slot::arm(std::chrono::seconds extra) {
    const Clock::time_point now = Clock::now();
    extra_ = extra;
    // bound 30 s and extra 60 s give a deadline 90 s from now.
    deadline_ = ticks(now + bound_ + extra);
    since_ = ticks(now);
}

void LinkWatch::Slot::disarm() {
    since_ = 0;
    deadline_ = 0;
    extra_ = {};
}

void LinkWatch::Slot::moved() {
    // Only an armed exchange is restarted, keeping its own extra time.
    if (since_.load() != 0)
        arm(extra_);
}

LinkWatch::Attaching::Attaching(Slot* slot) {
    attachingSlot = slot;
}

LinkWatch::Attaching::~Attaching() {
    // The socket is forgotten when attaching ends, so a number the library later closes and reuses
    // is never shut down.
    if (attachingSlot) {
        const std::lock_guard guard(attachingSlot->socketLock_);
        attachingSlot->socket_ = -1;
    }
    attachingSlot = nullptr;
}

void LinkWatch::connecting(int socket) {
    if (!attachingSlot)
        return;
    const std::lock_guard guard(attachingSlot->socketLock_);
    attachingSlot->socket_ = socket;
}

void LinkWatch::closing(int fd) {
    if (!attachingSlot)
        return;
    const std::lock_guard guard(attachingSlot->socketLock_);
    // Only the recorded socket is cleared; closing another descriptor leaves it in place.
    if (attachingSlot->socket_ == fd)
        attachingSlot->socket_ = -1;
}

std::vector<LinkWatch::Waiting> LinkWatch::waiting(std::chrono::seconds least) {
    std::vector<Waiting> out;
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    const Clock::time_point now = Clock::now();
    for (const Slot* s : r.slots) {
        const std::int64_t since = s->since_.load();
        if (since == 0)
            continue;
        // Truncated to whole seconds, so 2.9 s counts as 2.
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - timeOf(since));
        if (waited >= least)
            out.push_back({s->label_, waited});
    }
    return out;
}

} // namespace envio
