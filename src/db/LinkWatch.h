#pragma once

#include <atomic>
#include <chrono>
#include <ibase.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace envio {

// Bounds how long an attachment to a database server may wait for the server's answer. The client library
// waits for ever on a server that accepted the connection and then says nothing, and until the operating
// system gives up (a quarter of an hour) on a link that went away without a word; neither has a per-call
// limit. So every exchange with the server is armed with a deadline, and a watchdog thread cuts the link of
// an exchange whose deadline passed: the blocked call then returns at once with a network failure, which
// the attachment reports as a silent server.
//
// The bound is on silence, not on size: an exchange made of many pieces (the segments of a BLOB) is armed
// afresh by every piece that moves, so a large picture over a slow link arrives however long it takes, while
// a link that freezes in the middle is still cut. Exchanges may nest (a statement dropped while its
// attachment is detached): when the inner one ends, the outer one is armed afresh, never left unarmed.
//
// A link is cut by asking the client library to abort the attachment or, while the attachment is still being
// made and has no handle yet, by shutting down the socket the library connected for it; never a socket that
// was closed since and whose number another connection of the process now has.
class LinkWatch {
public:
    // One attachment's exchanges. Made before the attachment, dropped after it is detached.
    class Slot {
    public:
        Slot(std::string label, std::chrono::seconds bound);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        // The attachment's handle once it exists (and 0 again when it is gone).
        void setHandle(isc_db_handle handle);
        // Arms the deadline: `extra` is added to the bound (a statement that may wait on a locked row).
        void arm(std::chrono::seconds extra = {});
        void disarm();
        // A piece of the exchange in progress moved: its deadline starts again from now.
        void moved();
        // Whether the watchdog cut the link, since the slot was made.
        bool cut() const { return cut_.load(); }
        std::chrono::seconds bound() const { return bound_; }
        const std::string& label() const { return label_; }

    private:
        friend class LinkWatch;
        std::string label_;
        std::chrono::seconds bound_;
        std::atomic<std::int64_t> since_{0}; // steady-clock ticks since the server last gave a sign; 0 idle
        std::atomic<std::int64_t> deadline_{0}; // when it is given up
        std::chrono::seconds extra_{};          // of the exchange in progress (its owner's thread only)
        std::atomic<bool> cut_{false};
        std::mutex socketLock_; // guards the socket against the attach that owns it
        int socket_ = -1;       // the socket being connected while the attachment is made
        isc_db_handle handle_ = 0;
    };

    // Arms the slot for one exchange while alive; a slot of nothing arms nothing. Inside another exchange of
    // the same slot, its end arms the outer one afresh.
    class Exchange {
    public:
        explicit Exchange(Slot* slot, std::chrono::seconds extra = {}) : slot_(slot) {
            if (!slot_)
                return;
            outer_ = slot_->since_.load() != 0;
            outerExtra_ = slot_->extra_;
            slot_->arm(extra);
        }
        ~Exchange() {
            if (!slot_)
                return;
            if (outer_)
                slot_->arm(outerExtra_);
            else
                slot_->disarm();
        }
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;

    private:
        Slot* slot_;
        bool outer_ = false;
        std::chrono::seconds outerExtra_{};
    };

    // While alive, sockets the calling thread connects belong to `slot`'s attachment being made.
    class Attaching {
    public:
        explicit Attaching(Slot* slot);
        ~Attaching();
        Attaching(const Attaching&) = delete;
        Attaching& operator=(const Attaching&) = delete;
    };

    // What is waiting on its server longer than `least`: the slots' labels and how long they have waited.
    struct Waiting {
        std::string label;
        std::chrono::seconds waited;
    };
    static std::vector<Waiting> waiting(std::chrono::seconds least);

    // Called by the socket hook: a socket the calling thread is connecting, and a descriptor it is closing
    // (a watched socket is forgotten before its number can be taken again).
    static void connecting(int socket);
    static void closing(int fd);
};

} // namespace envio
