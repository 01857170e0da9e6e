#include "replication/DestinationRepair.h"

#include "app/StopRequest.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "replication/DestinationCheck.h"
#include "replication/KeyedRows.h"
#include "replication/RepairWriter.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace envio {

namespace {

// Keys whose rows are read and written together: a whole number of full blocks, so that the blocks of a
// table have the same text and stay prepared; fewer when their rows are large (pictures), so that what waits
// for the writers stays within some megabytes.
constexpr std::size_t kKeysPerWork = 1024;
constexpr std::size_t kMostWorkBytes = 8 * 1024 * 1024;

std::size_t bytesOf(const std::vector<std::vector<Value>>& rows) {
    std::size_t n = 0;
    for (const auto& row : rows)
        for (const Value& v : row)
            n += sizeof(Value) + (v.kind() == Value::Kind::String ? v.asString().size() : 0);
    return n;
}
// A part of a table this large is read in one pass over the table instead of key by key.
constexpr long long kWholeTablePercent = 30;
// Attachments writing at once, and the rows that make one more worth its attaching. They serve to hide the
// link's round trips: where there are hardly any (the same machine, a local network) the server's own work
// is what takes the time, and more than two writers only contend for the same pages.
constexpr long long kMostWriters = 4;
constexpr long long kNearbyWriters = 2;
constexpr long long kRowsPerWriter = 4096;
constexpr auto kNearbyRoundTrip = std::chrono::milliseconds(3);

bool isArticles(const VerifiedTable& t) {
    return std::string(t.name) == "ARTICULO";
}

} // namespace

DestinationRepair::DestinationRepair(DestinationCheck& check, JournalSpool& journal, RepairObserver& observer,
                                     const DestinationSummary& destination, bool deleteExtra)
    : check_(check), journal_(journal), observer_(observer), destination_(destination),
      deleteExtra_(deleteExtra) {}

DestinationRepair::~DestinationRepair() = default;

RepairOutcome DestinationRepair::repair(const DestinationDrift& drift) {
    const auto& tables = verifiedTables();
    long long total = 0;
    for (std::size_t t = 0; t < drift.tables.size(); ++t) {
        const TableDrift& d = drift.tables[t];
        total += static_cast<long long>(d.missing.size() + d.different.size());
        if (deleteExtra_ && !isArticles(tables[t]))
            total += static_cast<long long>(d.extra.size());
    }
    shared_ = std::make_unique<RepairShared>(check_, journal_, observer_, destination_, total);
    if (total == 0)
        return shared_->outcome();
    // Lines before their headers, never an article; then headers before their lines. Each step is
    // committed before the next begins.
    if (deleteExtra_) {
        for (const bool parents : {false, true}) {
            long long rows = 0;
            for (std::size_t t = 0; t < tables.size(); ++t)
                if (tables[t].parent == parents && !isArticles(tables[t]))
                    rows += static_cast<long long>(drift.tables[t].extra.size());
            phase(rows, [&] {
                for (std::size_t t = 0; t < tables.size(); ++t)
                    if (tables[t].parent == parents && !isArticles(tables[t]))
                        produceDeletes(t, drift.tables[t].extra);
            });
        }
    }
    for (const bool parents : {true, false}) {
        long long rows = 0;
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (tables[t].parent == parents)
                rows +=
                    static_cast<long long>(drift.tables[t].missing.size() + drift.tables[t].different.size());
        phase(rows, [&] {
            for (std::size_t t = 0; t < tables.size(); ++t)
                if (tables[t].parent == parents)
                    produceWrites(t, drift.tables[t]);
        });
    }
    shared_->report({}, true);
    return shared_->outcome();
}

// The writers take the work `produce` hands them until it has handed all of it; then they commit and the
// step is over. A failure of any of them, or of `produce`, ends the repair.
void DestinationRepair::phase(long long rows, const std::function<void()>& produce) {
    if (rows == 0 || shared_->failed() || stop::requested())
        return;
    if (!roundTrip_) {
        // A select of nothing: its prepare, its execute and its fetch, three messages and their answers.
        Query probe("QTiempo", check_.destinationRows());
        probe.setText("select 1 from RDB$DATABASE");
        std::vector<Column> columns;
        const auto start = std::chrono::steady_clock::now();
        probe.readAll(columns);
        roundTrip_ = (std::chrono::steady_clock::now() - start) / 3;
    }
    const long long most = *roundTrip_ < kNearbyRoundTrip ? kNearbyWriters : kMostWriters;
    const auto writers = static_cast<std::size_t>(std::clamp(rows / kRowsPerWriter + 1, 1LL, most));
    while (attachments_.size() < writers)
        attachments_.push_back(check_.attachAgain());
    shared_->reopen();
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < writers; ++i)
            threads.emplace_back([this, i] { RepairWriter(*attachments_[i], *shared_).serve(); });
        try {
            produce();
        } catch (...) {
            shared_->fail(std::current_exception());
        }
        shared_->close();
    }
    if (shared_->failed())
        std::rethrow_exception(shared_->failure());
}

void DestinationRepair::produceDeletes(std::size_t t, const std::vector<TableKey>& keys) {
    for (std::size_t from = 0; from < keys.size(); from += kKeysPerWork) {
        RepairWork work;
        work.table = t;
        work.deletes = true;
        work.keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(from),
                         keys.begin() +
                             static_cast<std::ptrdiff_t>(std::min(keys.size(), from + kKeysPerWork)));
        if (!shared_->put(std::move(work)))
            return;
    }
}

void DestinationRepair::produceWrites(std::size_t t, const TableDrift& drift) {
    if (drift.missing.empty() && drift.different.empty())
        return;
    const VerifiedTable& table = verifiedTables()[t];
    check_.preview(t); // both sides' columns, described before the writers copy rows
    std::set<std::string> wanted;
    std::set<std::string> different;
    for (const TableKey& k : drift.missing)
        wanted.insert(keyText(k));
    for (const TableKey& k : drift.different) {
        wanted.insert(keyText(k));
        different.insert(keyText(k));
    }
    RepairWork work;
    work.table = t;
    std::size_t bytes = 0;
    bool going = true;
    // The destination's rows of the keys it holds go with the work, for their updates.
    auto hand = [&] {
        if (work.keys.empty() || !going)
            return;
        std::vector<TableKey> held;
        for (const TableKey& key : work.keys)
            if (different.count(keyText(key)))
                held.push_back(key);
        if (!held.empty())
            work.held = std::move(readKeyedRows(check_.destinationRows(), table, held).byKey);
        going = shared_->put(std::move(work));
        work = RepairWork{};
        work.table = t;
        bytes = 0;
    };
    if (static_cast<long long>(wanted.size()) * 100 > drift.originRows * kWholeTablePercent) {
        streamKeyedRows(
            check_.origin(), table, [&](const std::string& text) { return going && wanted.count(text) > 0; },
            [&](const std::vector<Column>&, const TableKey& key, std::vector<std::vector<Value>>&& rows) {
                bytes += bytesOf(rows);
                work.keys.push_back(key);
                work.origin[keyText(key)] = std::move(rows);
                if (work.keys.size() >= kKeysPerWork || bytes >= kMostWorkBytes)
                    hand();
            });
        hand();
        return;
    }
    std::vector<TableKey> all = drift.missing;
    all.insert(all.end(), drift.different.begin(), drift.different.end());
    // Rows with pictures go a few at a time.
    const auto& columns = check_.preview(t).originColumns();
    const bool pictures =
        std::any_of(columns.begin(), columns.end(), [](const Column& c) { return isBlobType(c.type); });
    const std::size_t step = pictures ? kKeysPerWork / 16 : kKeysPerWork;
    for (std::size_t from = 0; from < all.size() && going; from += step) {
        work.keys.assign(all.begin() + static_cast<std::ptrdiff_t>(from),
                         all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + step)));
        work.origin = std::move(readKeyedRows(check_.origin(), table, work.keys).byKey);
        hand();
    }
}

} // namespace envio
