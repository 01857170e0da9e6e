#pragma once

#include "replication/DriftReport.h"
#include "replication/RunObserver.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace envio {

class Connection;
class DestinationCheck;
class JournalSpool;
class RepairShared;

// How a repair is going at one destination.
struct RepairProgress {
    std::string table;
    long long done = 0;  // rows of the whole repair written, deleted or refused so far
    long long total = 0; // rows the whole repair has to bring level
    double rowsPerSecond = 0;
};

// What a repair tells as it goes; called from the threads that write to the destination.
class RepairObserver {
public:
    virtual ~RepairObserver() = default;
    virtual void repairProgress(const DestinationSummary&, const RepairProgress&) {}
    // The destination refused the rows of `key`: `message` is the server's own words, as journaled.
    virtual void rowRefused(const DestinationSummary&, const std::string& /*table*/, const TableKey& /*key*/,
                            const std::string& /*message*/) {}
};

// What a repair did at one destination.
struct RepairOutcome {
    long long written = 0; // keys inserted or updated
    long long deleted = 0; // keys whose extra rows were deleted
    long long refused = 0; // keys the destination refused, or the copy could not write
    bool stopped = false;  // a stop was asked for: the repair ended after the blocks in flight
};

// Brings one checked destination level with the origin: extra rows of the price tables deleted when asked
// (lines before their headers; an extra article is never deleted, as no event deletes one), then the missing
// and different rows written (headers before their lines, each step committed before the next). Keys with an
// event on its way are left to the queue. The origin's rows are read once, a table at a time when much of it
// is wanted, and written by a few attachments at once (see RepairWriter); each key's audit line, marked as a
// repair, is on disk before its block is sent, and a key the destination refuses is journaled and told with
// the server's words while the others go on. A repair interrupted and started again ends the job: what was
// committed is level and is not written again.
class DestinationRepair {
public:
    DestinationRepair(DestinationCheck& check, JournalSpool& journal, RepairObserver& observer,
                      const DestinationSummary& destination, bool deleteExtra);
    ~DestinationRepair();
    DestinationRepair(const DestinationRepair&) = delete;
    DestinationRepair& operator=(const DestinationRepair&) = delete;

    RepairOutcome repair(const DestinationDrift& drift);

private:
    void phase(long long rows, const std::function<void()>& produce);
    void produceDeletes(std::size_t table, const std::vector<TableKey>& keys);
    void produceWrites(std::size_t table, const TableDrift& drift);

    DestinationCheck& check_;
    JournalSpool& journal_;
    RepairObserver& observer_;
    DestinationSummary destination_;
    bool deleteExtra_;
    std::unique_ptr<RepairShared> shared_;
    std::vector<std::unique_ptr<Connection>> attachments_;
    std::optional<std::chrono::steady_clock::duration> roundTrip_; // a message to the destination and back
};

} // namespace envio
