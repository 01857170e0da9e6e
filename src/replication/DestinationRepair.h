#pragma once

#include "replication/DriftReport.h"
#include "replication/RepairWrites.h"
#include "replication/RunObserver.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace envio {

class Connection;
class DestinationCheck;
class JournalSpool;

// How a repair is going at one destination.
struct RepairProgress {
    std::string table;
    long long done = 0;  // rows of the whole repair written, deleted or refused so far
    long long total = 0; // rows the whole repair has to bring level
    double rowsPerSecond = 0;
};

// What a repair tells as it goes; called from the destination's thread.
class RepairObserver {
public:
    virtual ~RepairObserver() = default;
    virtual void repairProgress(const DestinationSummary&, const RepairProgress&) {}
    // The destination refused the rows of `key`: `message` is the server's own words, as journaled.
    virtual void rowRefused(const DestinationSummary&, const std::string& /*table*/, const RowKey& /*key*/,
                            const std::string& /*message*/) {}
};

// What a repair did at one destination.
struct RepairOutcome {
    long long written = 0; // keys inserted or updated
    long long deleted = 0; // keys whose extra rows were deleted
    long long refused = 0; // keys the destination refused, or the copy could not write
    bool stopped = false;  // a stop was asked for: the repair ended after the block in flight
};

// Brings one checked destination level with the origin: extra rows of the price tables deleted when asked
// (lines before their headers; an extra article is never deleted, as no event deletes one), then the missing
// and different rows written (headers before their lines), in blocks of many keys over prepared statements.
// Keys with an event on its way are left to the queue. Each key's audit line, marked as a repair, is on disk
// before its block is sent; a key the destination refuses is undone, tried again on its own so that its
// failure carries the server's words, journaled and told, and the others go on. Work is committed as it goes,
// so that a repair that is interrupted and started again ends the job without writing anything twice that
// matters.
class DestinationRepair {
public:
    DestinationRepair(DestinationCheck& check, JournalSpool& journal, RepairObserver& observer,
                      const DestinationSummary& destination, bool deleteExtra);

    RepairOutcome repair(const DestinationDrift& drift);

private:
    void deleteExtra(std::size_t table, const std::vector<RowKey>& keys);
    void writeRows(std::size_t table, const std::vector<RowKey>& missing,
                   const std::vector<RowKey>& different, long long originRows);
    void writeBatch(std::size_t table, std::vector<RowKey>& keys,
                    std::map<std::string, std::vector<std::vector<Value>>>& originRows);
    void send(std::vector<KeyWrites>& keys);
    bool applyAlone(KeyWrites& key);
    void refuse(const KeyWrites& key, const std::string& message);
    void commitNowAndThen(bool force);
    void progress(const std::string& table);

    DestinationCheck& check_;
    JournalSpool& journal_;
    RepairObserver& observer_;
    DestinationSummary destination_;
    bool deleteExtra_;
    std::set<std::string> different_; // keys of the table being written that the destination holds otherwise
    RepairOutcome outcome_;
    long long total_ = 0;
    long long done_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastCommit_;
    std::chrono::steady_clock::time_point lastReport_;
};

} // namespace envio
