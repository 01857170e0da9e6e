#include "replication/GroupedApply.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/KeyedPrefetch.h"
#include "db/ParameterList.h"
#include "db/Query.h"
#include "db/StagedDataset.h"
#include "replication/Appliers.h"
#include "replication/ErrorCapture.h"
#include "replication/EventTypes.h"
#include "replication/GroupBlock.h"
#include "replication/ReplicationEvent.h"

#include <QScopeGuard>
#include <algorithm>

namespace envio {

namespace {

// An article code as the destination compares it: without trailing blanks, letter case aside (a
// case-blind collation would take two codes that differ only there for the same row).
std::string codeKey(const std::string& code) {
    std::size_t n = code.size();
    while (n > 0 && code[n - 1] == ' ')
        --n;
    return toUpperAscii(code.substr(0, n));
}

struct RowKeys {
    std::string row;    // the row the event writes
    std::string header; // the row of the header it belongs to, if any
};

RowKeys rowKeys(const ReplicationEvent& e) {
    const std::string code = codeKey(e.code);
    switch (e.type) {
    case ArticleEvent:
        return {"A|" + code, {}};
    case ArticlePriceEvent:
        return {"P|" + code + "|" + e.document, "A|" + code};
    case FuturePriceListEvent:
        return {"F|" + e.document, {}};
    case FuturePriceLineEvent:
        return {"FL|" + e.document + "|" + code, "F|" + e.document};
    case DiscountEvent:
        return {"D|" + e.document, {}};
    case DiscountLineEvent:
        return {"DL|" + e.document + "|" + code, "D|" + e.document};
    default:
        return {"?|" + e.idText, {}};
    }
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

bool joinsGroup(const ReplicationEvent& event, std::vector<std::string>& taken) {
    const RowKeys keys = rowKeys(event);
    if (has(taken, "R:" + keys.row) || has(taken, "H:" + keys.row) ||
        (!keys.header.empty() && has(taken, "R:" + keys.header)))
        return false;
    taken.push_back("R:" + keys.row);
    if (!keys.header.empty())
        taken.push_back("H:" + keys.header);
    return true;
}

GroupedApply::GroupedApply(Connection& origin, Connection& destination, Query& originReader,
                           StagedDataset& destinationRows, ErrorCapture& capture)
    : origin_(origin), destination_(destination), originReader_(originReader),
      destinationRows_(destinationRows), capture_(capture) {}

// Runs the appliers of events [0, limit) with the connections as the rehearsal set them; with `writes`,
// each event's held writes go to its own list. Returns how many events, from the first, went through. Finding
// out what the events read, it stops early once the origin's rows it holds grow large (pictures): what a
// group holds in memory stays bounded, whatever its events carry.
std::size_t GroupedApply::runApplier(const std::vector<const ReplicationEvent*>& events, std::size_t limit,
                                     std::vector<std::vector<DeferredWrite>>* writes,
                                     const ReadStore& originRows) {
    constexpr std::size_t kMostHeld = 1024 * 1024;
    std::vector<DeferredWrite> scratch;
    for (std::size_t k = 0; k < limit; ++k) {
        destination_.holdWrites(writes ? &(*writes)[k] : &scratch);
        const auto closeBoth = qScopeGuard([this] {
            destinationRows_.close();
            originReader_.close();
        });
        try {
            if (applyEvent(ApplyTarget{originReader_, destinationRows_, *events[k], nullptr}) !=
                ApplyOutcome::Applied)
                return k;
        } catch (const NotRehearsed&) {
            // Finding out what the event reads of the destination, this is where it stops.
            if (writes)
                return k;
        } catch (const LinkLost&) {
            throw;
        } catch (const Error&) {
            // Met again when the event is applied on its own.
            return k;
        }
        if (writes && !std::all_of((*writes)[k].begin(), (*writes)[k].end(), carriedInBlock))
            return k;
        if (!writes && originRows.bytes() > kMostHeld)
            return std::max<std::size_t>(k, 1);
    }
    return limit;
}

std::size_t GroupedApply::rehearse(const std::vector<const ReplicationEvent*>& events,
                                   std::vector<std::vector<DeferredWrite>>& writes) {
    ReadStore originRows(ReadStore::OnMiss::AskAndKeep);
    // A destination row is read once per event: an event that reads it again (a discount of several rows,
    // each written into the first row of its key) would have to see its own writes, and goes on its own.
    ReadStore destinationRows(ReadStore::OnMiss::NoteAndRefuse, true);
    origin_.setReadStore(&originRows);
    destination_.setReadStore(&destinationRows);
    capture_.setRehearsing(true);
    const auto restore = qScopeGuard([this] {
        origin_.setReadStore(nullptr);
        destination_.setReadStore(nullptr);
        destination_.holdWrites(nullptr);
        capture_.setRehearsing(false);
    });
    // First what each event reads of the destination, then those rows together, then the writes.
    std::size_t limit = runApplier(events, events.size(), nullptr, originRows);
    if (limit == 0)
        return 0;
    try {
        prefetchKeyed(destination_, destinationRows.wanted(), destinationRows);
    } catch (const LinkLost&) {
        throw;
    } catch (const Error&) {
        // Rows not read ahead are missed by the rehearsal: the events go on their own.
    }
    writes.assign(limit, {});
    return runApplier(events, limit, &writes, originRows);
}

GroupedApply::Outcome GroupedApply::apply(const std::vector<const ReplicationEvent*>& events) {
    std::vector<std::vector<DeferredWrite>> writes;
    const std::size_t limit = rehearse(events, writes);
    // The rehearsed events go in as few blocks as the server takes (its contexts counted beforehand): the
    // rows read ahead stay good for the later blocks, since no two events of a group touch the same row. A
    // block the server will not take all the same is tried again with half its events, down to one.
    constexpr std::size_t kMostText = 60000;
    Outcome outcome;
    std::size_t n = limit;
    while (outcome.written < limit && n > 0) {
        const auto first = writes.begin() + static_cast<std::ptrdiff_t>(outcome.written);
        // As many events as the server takes in one statement.
        std::size_t contexts = 0;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t event = 0;
            for (const DeferredWrite& w : first[static_cast<std::ptrdiff_t>(k)])
                event += blockContexts(w);
            if (k > 0 && contexts + event > kMostBlockContexts) {
                n = k;
                break;
            }
            contexts += event;
        }
        const GroupBlock block =
            groupBlock({first, first + static_cast<std::ptrdiff_t>(n)}, destination_.dialect());
        if (block.text.size() > kMostText && n > 1) {
            n /= 2;
            continue;
        }
        try {
            const std::optional<GroupRefusal> refusal =
                groupRefusal(destination_.executeReturning(block.text, block.params));
            if (refusal) {
                outcome.written += refusal->event;
                outcome.refused = true;
                outcome.code = refusal->code;
                return outcome;
            }
            outcome.written += n;
            n = limit - outcome.written;
        } catch (const LinkLost&) {
            throw;
        } catch (const Error&) {
            // Nothing of a statement that failed is left written.
            n /= 2;
        }
    }
    return outcome;
}

} // namespace envio
