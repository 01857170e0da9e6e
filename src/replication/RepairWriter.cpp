#include "replication/RepairWriter.h"

#include "app/StopRequest.h"
#include "base/AnsiCodec.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "replication/DestinationCheck.h"
#include "replication/GroupBlock.h"
#include "replication/JournalSpool.h"

#include <algorithm>
#include <array>
#include <optional>

namespace envio {

namespace {

// How much work may wait for the writers: bounded, since the origin's rows (pictures) can be large.
constexpr std::size_t kMostWaiting = 4;
// How often a writer commits what it wrote.
constexpr auto kCommitEvery = std::chrono::seconds(2);
// Text of one block: a prepare of more costs the server more than the round trips it saves. And the values
// one block carries (pictures), kept within a few megabytes.
constexpr std::size_t kMostBlockText = 256 * 1024;
constexpr std::size_t kMostBlockValues = 4 * 1024 * 1024;

std::size_t contexts(const KeyWrites& key) {
    std::size_t n = 0;
    for (const DeferredWrite& w : key.writes)
        n += blockContexts(w);
    return n;
}

std::size_t textOf(const KeyWrites& key) {
    std::size_t n = 0;
    for (const DeferredWrite& w : key.writes)
        n += w.text.size() + 48 * w.params.size();
    return n;
}

std::size_t valuesOf(const KeyWrites& key) {
    std::size_t n = 0;
    for (const DeferredWrite& w : key.writes)
        for (const Value& v : w.params)
            n += v.kind() == Value::Kind::String ? v.asString().size() : sizeof(Value);
    return n;
}

bool carried(const KeyWrites& key) {
    return std::all_of(key.writes.begin(), key.writes.end(), carriedInBlock);
}

std::array<std::string, 3> auditFields(const KeyWrites& key) {
    return {ansi("Reparación"), std::string(key.action) + " " + key.table->name, keyCaption(key.key)};
}

} // namespace

RepairShared::RepairShared(DestinationCheck& check, JournalSpool& journal, RepairObserver& observer,
                           const DestinationSummary& destination, long long total)
    : check(check), journal_(journal), observer_(observer), destination_(destination), total_(total),
      started_(std::chrono::steady_clock::now()), lastReport_(started_) {}

bool RepairShared::put(RepairWork work) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return queue_.size() < kMostWaiting || failed_ || stop::requested(); });
    if (failed_ || stop::requested())
        return false;
    queue_.push_back(std::move(work));
    changed_.notify_all();
    return true;
}

bool RepairShared::take(RepairWork& work) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return !queue_.empty() || closed_ || failed_; });
    if (queue_.empty() || failed_)
        return false;
    work = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return true;
}

void RepairShared::close() {
    const std::lock_guard guard(lock_);
    closed_ = true;
    changed_.notify_all();
}

void RepairShared::reopen() {
    const std::lock_guard guard(lock_);
    closed_ = false;
}

void RepairShared::fail(std::exception_ptr failure) {
    const std::lock_guard guard(lock_);
    if (!failure_)
        failure_ = failure;
    failed_ = true;
    queue_.clear();
    changed_.notify_all();
}

void RepairShared::audit(const std::vector<std::array<std::string, 3>>& lines) {
    const std::lock_guard guard(journalLock_);
    journal_.auditAll(lines);
}

void RepairShared::refuse(const KeyWrites& key, const std::string& message) {
    ++refused_;
    ++done_;
    {
        const std::lock_guard guard(journalLock_);
        journal_.error(message);
    }
    observer_.rowRefused(destination_, key.table->name, key.key, message);
}

void RepairShared::count(const KeyWrites& key, bool written) {
    ++done_;
    if (written)
        ++(std::string(key.action) == "borrar" ? deleted_ : written_);
}

void RepairShared::report(const std::string& table, bool last) {
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard guard(lock_);
        if (!last && reported_ && now - lastReport_ < std::chrono::seconds(1))
            return;
        reported_ = true;
        lastReport_ = now;
    }
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const long long done = done_;
    observer_.repairProgress(
        destination_,
        RepairProgress{table, done, total_, seconds > 0 ? static_cast<double>(done) / seconds : 0});
}

RepairOutcome RepairShared::outcome() const {
    RepairOutcome out;
    out.written = written_;
    out.deleted = deleted_;
    out.refused = refused_;
    out.stopped = stop::requested();
    return out;
}

void RepairWriter::serve() {
    try {
        if (!destination_.inTransaction())
            destination_.startTransaction();
        RepairWork work;
        while (shared_.take(work))
            write(work);
        if (destination_.inTransaction())
            destination_.commit();
    } catch (...) {
        shared_.fail(std::current_exception());
        try {
            if (destination_.inTransaction())
                destination_.rollback();
        } catch (const Error&) {
            // The failure that ended the repair is the one to report.
        }
    }
}

void RepairWriter::write(RepairWork& work) {
    const VerifiedTable& table = verifiedTables()[work.table];
    std::vector<KeyWrites> keys;
    if (work.deletes) {
        for (const RowKey& key : work.keys) {
            KeyWrites w = keyDelete(table, destination_.dialect(), key);
            if (!w.refusal.empty())
                shared_.refuse(w, w.refusal);
            else
                keys.push_back(std::move(w));
        }
    } else {
        KeyWriter writer(table, shared_.check.preview(work.table), destination_.dialect());
        static const std::vector<std::vector<Value>> none;
        for (const RowKey& key : work.keys) {
            const std::string text = keyText(key);
            const auto o = work.origin.find(text);
            const auto d = work.held.find(text);
            KeyWrites w = writer.writes(key, o == work.origin.end() ? none : o->second,
                                        d == work.held.end() ? none : d->second);
            if (!w.refusal.empty())
                shared_.refuse(w, w.refusal);
            else if (w.writes.empty())
                shared_.count(w, false); // level by now, or gone from the origin: nothing to write
            else
                keys.push_back(std::move(w));
        }
    }
    send(keys);
    shared_.report(table.name);
}

// The keys go in blocks of as many as the server takes in one statement. Each key's audit line is on disk
// before its block is sent.
void RepairWriter::send(std::vector<KeyWrites>& keys) {
    std::size_t most = keys.size(); // keys in one block; halved when the server will not take a block
    std::size_t journaled = 0;      // keys whose audit lines are on disk
    for (std::size_t next = 0; next < keys.size();) {
        if (stop::requested() || shared_.failed())
            return;
        if (!carried(keys[next])) {
            if (journaled <= next)
                shared_.audit({auditFields(keys[next])});
            journaled = std::max(journaled, next + 1);
            applyAlone(keys[next]);
            ++next;
            continue;
        }
        std::size_t end = next;
        std::size_t used = 0;
        std::size_t text = 0;
        std::size_t values = 0;
        while (end < keys.size() && end - next < most && carried(keys[end]) &&
               used + contexts(keys[end]) <= kMostBlockContexts &&
               (end == next || (text + textOf(keys[end]) <= kMostBlockText &&
                                values + valuesOf(keys[end]) <= kMostBlockValues))) {
            used += contexts(keys[end]);
            text += textOf(keys[end]);
            values += valuesOf(keys[end]);
            ++end;
        }
        std::vector<std::array<std::string, 3>> lines;
        std::vector<std::vector<DeferredWrite>> block;
        for (std::size_t k = next; k < end; ++k) {
            if (k >= journaled)
                lines.push_back(auditFields(keys[k]));
            block.push_back(keys[k].writes);
        }
        if (!lines.empty())
            shared_.audit(lines);
        journaled = std::max(journaled, end);
        std::optional<GroupRefusal> refusal;
        try {
            const GroupBlock statement = groupBlock(block, destination_.dialect());
            refusal = groupRefusal(destination_.executeReturning(statement.text, statement.params, true));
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
            shared_.count(keys[k], true);
        next += written;
        if (refusal) {
            applyAlone(keys[next]);
            ++next;
        }
        commitNowAndThen();
        shared_.report(keys.front().table->name);
    }
}

// A key refused in a block, or one that cannot go in one, on its own: each statement as the appliers run
// it, so that a refusal carries the server's own words, and undone whole when one fails.
void RepairWriter::applyAlone(KeyWrites& key) {
    destination_.execute("SAVEPOINT REPARACION");
    try {
        for (const DeferredWrite& w : key.writes) {
            const std::int64_t affected = destination_.execute(w.text, w.params);
            if (w.exactlyOneRow && affected > 1)
                throw Error("Update affected more than 1 record.");
            if (w.exactlyOneRow && affected < 1)
                throw Error("Record not found or changed by another user");
        }
    } catch (const LinkLost&) {
        throw;
    } catch (const Error& failure) {
        destination_.execute("ROLLBACK TO SAVEPOINT REPARACION");
        shared_.refuse(key, failure.message());
        return;
    }
    destination_.execute("RELEASE SAVEPOINT REPARACION");
    shared_.count(key, true);
}

void RepairWriter::commitNowAndThen() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCommit_ < kCommitEvery)
        return;
    destination_.commitRetaining();
    lastCommit_ = now;
}

} // namespace envio
