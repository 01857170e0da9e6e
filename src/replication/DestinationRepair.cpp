#include "replication/DestinationRepair.h"

#include "app/StopRequest.h"
#include "base/AnsiCodec.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "replication/DestinationCheck.h"
#include "replication/GroupBlock.h"
#include "replication/JournalSpool.h"
#include "replication/KeyedRows.h"

#include <algorithm>
#include <set>

namespace envio {

namespace {

// Keys whose rows are read and written together: a whole number of full blocks, so that the blocks of a
// table have the same text and stay prepared.
constexpr std::size_t kKeysPerBatch = 1024;
// A part of a table this large is read in one pass over the table instead of key by key.
constexpr long long kWholeTablePercent = 30;
// How often the work written so far is committed.
constexpr auto kCommitEvery = std::chrono::seconds(2);

std::size_t contexts(const KeyWrites& key) {
    std::size_t n = 0;
    for (const DeferredWrite& w : key.writes)
        n += blockContexts(w);
    return n;
}

bool carried(const KeyWrites& key) {
    return std::all_of(key.writes.begin(), key.writes.end(), carriedInBlock);
}

} // namespace

DestinationRepair::DestinationRepair(DestinationCheck& check, JournalSpool& journal, RepairObserver& observer,
                                     const DestinationSummary& destination, bool deleteExtra)
    : check_(check), journal_(journal), observer_(observer), destination_(destination),
      deleteExtra_(deleteExtra) {}

RepairOutcome DestinationRepair::repair(const DestinationDrift& drift) {
    const auto& tables = verifiedTables();
    started_ = lastCommit_ = lastReport_ = std::chrono::steady_clock::now();
    for (std::size_t t = 0; t < drift.tables.size(); ++t) {
        const TableDrift& d = drift.tables[t];
        total_ += static_cast<long long>(d.missing.size() + d.different.size());
        if (deleteExtra_ && std::string(tables[t].name) != "ARTICULO")
            total_ += static_cast<long long>(d.extra.size());
    }
    if (total_ == 0)
        return outcome_;
    Connection& destination = check_.destinationRows();
    if (!destination.inTransaction())
        destination.startTransaction();
    try {
        // Lines before their headers; never an article.
        if (deleteExtra_) {
            for (const bool parents : {false, true})
                for (std::size_t t = 0; t < drift.tables.size() && !outcome_.stopped; ++t)
                    if (tables[t].parent == parents && std::string(tables[t].name) != "ARTICULO" &&
                        !drift.tables[t].extra.empty())
                        deleteExtra(t, drift.tables[t].extra);
        }
        // Headers before their lines.
        for (const bool parents : {true, false})
            for (std::size_t t = 0; t < drift.tables.size() && !outcome_.stopped; ++t)
                if (tables[t].parent == parents &&
                    (!drift.tables[t].missing.empty() || !drift.tables[t].different.empty()))
                    writeRows(t, drift.tables[t].missing, drift.tables[t].different,
                              drift.tables[t].originRows);
        destination.commit();
    } catch (...) {
        try {
            if (destination.inTransaction())
                destination.rollback();
        } catch (const Error&) {
            // The failure that ended the repair is the one to report.
        }
        throw;
    }
    progress({});
    return outcome_;
}

void DestinationRepair::deleteExtra(std::size_t t, const std::vector<RowKey>& keys) {
    const VerifiedTable& table = verifiedTables()[t];
    const int dialect = check_.destinationRows().dialect();
    for (std::size_t from = 0; from < keys.size() && !outcome_.stopped; from += kKeysPerBatch) {
        std::vector<KeyWrites> batch;
        for (std::size_t i = from; i < keys.size() && i < from + kKeysPerBatch; ++i) {
            KeyWrites w = keyDelete(table, dialect, keys[i]);
            if (!w.refusal.empty()) {
                ++done_;
                refuse(w, w.refusal);
            } else
                batch.push_back(std::move(w));
        }
        send(batch);
        progress(table.name);
    }
}

void DestinationRepair::writeRows(std::size_t t, const std::vector<RowKey>& missing,
                                  const std::vector<RowKey>& different, long long originRows) {
    const VerifiedTable& table = verifiedTables()[t];
    std::set<std::string> wanted;
    for (const auto* list : {&missing, &different})
        for (const RowKey& k : *list)
            wanted.insert(keyText(k));
    different_.clear();
    for (const RowKey& k : different)
        different_.insert(keyText(k));
    check_.preview(t); // the columns of both sides, described before rows are read
    std::vector<RowKey> keys;
    std::map<std::string, std::vector<std::vector<Value>>> rows;
    if (static_cast<long long>(wanted.size()) * 100 > originRows * kWholeTablePercent) {
        streamKeyedRows(
            check_.origin(), table, [&](const std::string& text) { return wanted.count(text) > 0; },
            [&](const std::vector<Column>&, const RowKey& key, std::vector<std::vector<Value>>&& keyRows) {
                if (outcome_.stopped)
                    return;
                keys.push_back(key);
                rows[keyText(key)] = std::move(keyRows);
                if (keys.size() >= kKeysPerBatch)
                    writeBatch(t, keys, rows);
            });
        if (!outcome_.stopped)
            writeBatch(t, keys, rows);
        return;
    }
    std::vector<RowKey> all = missing;
    all.insert(all.end(), different.begin(), different.end());
    for (std::size_t from = 0; from < all.size() && !outcome_.stopped; from += kKeysPerBatch) {
        keys.assign(all.begin() + static_cast<std::ptrdiff_t>(from),
                    all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + kKeysPerBatch)));
        rows = std::move(readKeyedRows(check_.origin(), table, keys).byKey);
        writeBatch(t, keys, rows);
    }
}

void DestinationRepair::writeBatch(std::size_t t, std::vector<RowKey>& keys,
                                   std::map<std::string, std::vector<std::vector<Value>>>& originRows) {
    if (keys.empty())
        return;
    const VerifiedTable& table = verifiedTables()[t];
    Connection& destination = check_.destinationRows();
    // The destination's rows of the keys it holds, for their updates.
    std::vector<RowKey> heldKeys;
    for (const RowKey& key : keys)
        if (different_.count(keyText(key)))
            heldKeys.push_back(key);
    TableRows held = heldKeys.empty() ? TableRows{} : readKeyedRows(destination, table, heldKeys);
    CopyPreview& copy = check_.preview(t);
    static const std::vector<std::vector<Value>> none;
    std::vector<KeyWrites> writes;
    for (const RowKey& key : keys) {
        const std::string text = keyText(key);
        const auto o = originRows.find(text);
        const auto d = held.byKey.find(text);
        KeyWrites w =
            keyWrites(table, copy, destination.dialect(), key, o == originRows.end() ? none : o->second,
                      d == held.byKey.end() ? none : d->second);
        if (!w.refusal.empty()) {
            ++done_;
            refuse(w, w.refusal);
        } else if (w.writes.empty())
            ++done_; // level by now, or gone from the origin: nothing to write
        else
            writes.push_back(std::move(w));
    }
    send(writes);
    keys.clear();
    originRows.clear();
    progress(table.name);
}

// The keys go in blocks of as many as the server takes in one statement; a block's text repeats from one
// block to the next, so the destination keeps it prepared.
void DestinationRepair::send(std::vector<KeyWrites>& keys) {
    Connection& destination = check_.destinationRows();
    std::size_t most = keys.size(); // keys in one block; halved when the server will not take a block
    std::size_t journaled = 0;      // keys whose audit lines are on disk
    for (std::size_t next = 0; next < keys.size();) {
        if (stop::requested()) {
            outcome_.stopped = true;
            break;
        }
        if (!carried(keys[next])) {
            if (journaled <= next)
                journal_.audit(ansi("Reparación"),
                               std::string(keys[next].action) + " " + keys[next].table->name,
                               keyCaption(keys[next].key));
            journaled = std::max(journaled, next + 1);
            applyAlone(keys[next]);
            ++next;
            continue;
        }
        std::size_t end = next;
        std::size_t used = 0;
        while (end < keys.size() && end - next < most && carried(keys[end]) &&
               used + contexts(keys[end]) <= kMostBlockContexts) {
            used += contexts(keys[end]);
            ++end;
        }
        std::vector<std::array<std::string, 3>> lines;
        std::vector<std::vector<DeferredWrite>> block;
        for (std::size_t k = next; k < end; ++k) {
            if (k >= journaled)
                lines.push_back({ansi("Reparación"), std::string(keys[k].action) + " " + keys[k].table->name,
                                 keyCaption(keys[k].key)});
            block.push_back(keys[k].writes);
        }
        journal_.auditAll(lines);
        journaled = std::max(journaled, end);
        std::optional<GroupRefusal> refusal;
        try {
            const GroupBlock statement = groupBlock(block, destination.dialect());
            refusal = groupRefusal(destination.executeReturning(statement.text, statement.params, true));
        } catch (const LinkLost&) {
            throw;
        } catch (const Error&) {
            // Nothing of a statement that failed is written: a block the server will not take is tried
            // again with half its keys, down to one, which goes on its own.
            if (end - next > 1) {
                most = (end - next) / 2;
                continue;
            }
            refusal = GroupRefusal{0, 0};
        }
        const std::size_t written = refusal ? refusal->event : end - next;
        for (std::size_t k = next; k < next + written; ++k)
            (std::string(keys[k].action) == "borrar" ? outcome_.deleted : outcome_.written) += 1;
        done_ += static_cast<long long>(written);
        next += written;
        if (refusal) {
            applyAlone(keys[next]);
            ++next;
        }
        commitNowAndThen(false);
        progress(keys.front().table->name);
    }
}

// A key the destination refused in a block, or one that cannot go in one, on its own: each statement as
// the appliers run it, so that a refusal carries the server's own words, and undone whole when one fails.
bool DestinationRepair::applyAlone(KeyWrites& key) {
    Connection& destination = check_.destinationRows();
    ++done_;
    destination.execute("SAVEPOINT REPARACION");
    try {
        for (const DeferredWrite& w : key.writes) {
            const std::int64_t affected = destination.execute(w.text, w.params);
            if (w.exactlyOneRow && affected > 1)
                throw Error("Update affected more than 1 record.");
            if (w.exactlyOneRow && affected < 1)
                throw Error("Record not found or changed by another user");
        }
    } catch (const LinkLost&) {
        throw;
    } catch (const Error& failure) {
        destination.execute("ROLLBACK TO SAVEPOINT REPARACION");
        refuse(key, failure.message());
        return false;
    }
    destination.execute("RELEASE SAVEPOINT REPARACION");
    (std::string(key.action) == "borrar" ? outcome_.deleted : outcome_.written) += 1;
    return true;
}

void DestinationRepair::refuse(const KeyWrites& key, const std::string& message) {
    ++outcome_.refused;
    journal_.error(message);
    observer_.rowRefused(destination_, key.table->name, key.key, message);
}

void DestinationRepair::commitNowAndThen(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastCommit_ < kCommitEvery)
        return;
    check_.destinationRows().commitRetaining();
    lastCommit_ = now;
}

void DestinationRepair::progress(const std::string& table) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReport_ < std::chrono::seconds(1) && done_ < total_)
        return;
    lastReport_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    observer_.repairProgress(
        destination_,
        RepairProgress{table, done_, total_, seconds > 0 ? static_cast<double>(done_) / seconds : 0});
}

} // namespace envio
