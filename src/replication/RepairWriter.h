#pragma once

#include "replication/DestinationRepair.h"
#include "replication/RepairWrites.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace envio {

class Connection;
class DestinationCheck;
class JournalSpool;

using KeyedRowList = std::map<std::string, std::vector<std::vector<Value>>>;

// A part of a table to bring level: its keys, the origin's rows of them and the destination's rows of those
// it holds; or extra keys to delete.
struct RepairWork {
    std::size_t table = 0;
    bool deletes = false;
    std::vector<RowKey> keys;
    KeyedRowList origin;
    KeyedRowList held;
};

// What the writers of one destination's repair share: the work to do, the journal, what they did.
class RepairShared {
public:
    RepairShared(DestinationCheck& check, JournalSpool& journal, RepairObserver& observer,
                 const DestinationSummary& destination, long long total);

    // Hands work to the writers; waits while as much as they can take is already waiting. False when the
    // writers stopped (a failure, a stop).
    bool put(RepairWork work);
    // Takes the next work; false once no more will come.
    bool take(RepairWork& work);
    // No more work comes in this phase.
    void close();
    void reopen();

    void fail(std::exception_ptr failure);
    bool failed() const { return failed_.load(); }
    std::exception_ptr failure() const { return failure_; }

    void audit(const std::vector<std::array<std::string, 3>>& lines);
    void refuse(const KeyWrites& key, const std::string& message);
    void count(const KeyWrites& key, bool written);
    void report(const std::string& table, bool last = false);
    RepairOutcome outcome() const;

    DestinationCheck& check;

private:
    JournalSpool& journal_;
    RepairObserver& observer_;
    DestinationSummary destination_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<RepairWork> queue_;
    bool closed_ = false;
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;
    std::mutex journalLock_;
    std::atomic<long long> done_{0};
    std::atomic<long long> written_{0};
    std::atomic<long long> deleted_{0};
    std::atomic<long long> refused_{0};
    long long total_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastReport_;
    bool reported_ = false;
};

// One attachment to the destination writing the work it takes, in blocks of as many keys as the server
// takes in one statement; the blocks of a table repeat their text, so the attachment keeps it prepared. A key
// the destination refuses in a block is undone by the block and tried again on its own, so that its failure
// carries the server's words. The work is committed every few seconds and when the writer ends.
class RepairWriter {
public:
    RepairWriter(Connection& destination, RepairShared& shared)
        : destination_(destination), shared_(shared) {}

    // Takes work until none comes any more, then commits. Failures go to the shared state.
    void serve();

private:
    void write(RepairWork& work);
    void send(std::vector<KeyWrites>& keys);
    void applyAlone(KeyWrites& key);
    void commitNowAndThen();

    Connection& destination_;
    RepairShared& shared_;
    std::chrono::steady_clock::time_point lastCommit_ = std::chrono::steady_clock::now();
};

} // namespace envio
