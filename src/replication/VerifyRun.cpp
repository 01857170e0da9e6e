/*
 * Checks destinations against the origin and, when asked, repairs and rechecks them, several at
 * once. verifyDestinations keeps the requested destinations once per location and adds an
 * unchecked result for each requested code not in the list. Threads then take destinations from a
 * shared counter, each with its own DestinationCheck sharing one SharedDigests. Each result goes
 * to its destination's slot, so the list order holds whichever thread served it.
 */
#include "replication/VerifyRun.h"

#include "app/StopRequest.h"
#include "base/AnsiCodec.h"
#include "db/Error.h"
#include "replication/DestinationCheck.h"
#include "replication/JournalSpool.h"
#include "replication/OperatorTexts.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace envio {

// Counts missing and different rows; extra rows count only with deleteExtra and never for
// ARTICULO. With 2 missing, 1 different and 3 extra price rows, that gives 6 with deleteExtra and
// 3 without.
long long rowsToRepair(const DestinationDrift& d, bool deleteExtra) {
    long long n = 0;
    for (const TableDrift& t : d.tables)
        n += static_cast<long long>(t.missing.size() + t.different.size() +
                                    (deleteExtra && t.table != "ARTICULO" ? t.extra.size() : 0));
    return n;
}

std::vector<DestinationDrift> verifyDestinations(RunPlan plan, const VerifyOptions& options,
                                                 VerifyObserver& observer) {
    // Left-over journal lines are recovered only when this call may repair.
    if (options.repair)
        JournalSpool::recover();
    readReplicationCredentials(plan);

    // The destinations asked for, in the order of the list; a location checked once.
    std::vector<DestinationSummary> wanted;
    std::vector<DestinationDrift> results;
    for (const DestinationSummary& d : plan.destinations) {
        const bool named = options.destinations.empty() ||
                           std::find(options.destinations.begin(), options.destinations.end(),
                                     withoutTrailingBlanks(d.code)) != options.destinations.end();
        // Entries with the same location are one database, so only the first named one is checked:
        // codes 01 and 02 on one location check only 01.
        const bool again = std::any_of(wanted.begin(), wanted.end(),
                                       [&](const DestinationSummary& w) { return w.location == d.location; });
        if (named && !again)
            wanted.push_back(d);
    }
    // Threads fill the first wanted.size() slots by index; unknown codes are appended after them
    // and so come last.
    results.resize(wanted.size());
    // A named code whose entry was dropped for sharing a location also lands here as unknown.
    for (const std::string& code : options.destinations) {
        if (std::none_of(wanted.begin(), wanted.end(), [&](const DestinationSummary& w) {
                return withoutTrailingBlanks(w.code) == code;
            })) {
            DestinationDrift unknown;
            unknown.code = code;
            unknown.error = ansi("no está en la lista de compañías destino (REPLICA_PRECIOS)");
            results.push_back(std::move(unknown));
        }
    }

    SharedDigests shared;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandoned{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto serve = [&] {
        try {
            DestinationCheck check(plan.origin, plan.destination, plan.settings, &shared);
            // Abandon and stop are checked before each destination; a destination never reached
            // keeps its default result.
            for (std::size_t i = next++; i < wanted.size() && !abandoned && !stop::requested(); i = next++) {
                const DestinationSummary& d = wanted[i];
                DestinationDrift drift = check.check(d);
                observer.destinationChecked(drift);
                // A repair follows only a check that succeeded and found rows to fix. The
                // destination is then checked again, so its result shows what is left.
                if (options.repair && drift.checked && rowsToRepair(drift, options.deleteExtra) > 0) {
                    JournalSpool journal;
                    journal.audit(ansi("Reparación"), d.code,
                                  std::to_string(rowsToRepair(drift, options.deleteExtra)));
                    try {
                        DestinationRepair repair(check, journal, observer, d, options.deleteExtra);
                        observer.destinationRepaired(d, repair.repair(drift));
                        drift = check.check(d);
                    } catch (const LinkLost& lost) {
                        // A lost origin abandons the whole call through the outer catch, while a
                        // lost destination only marks this one unchecked with the link text.
                        if (check.originLost())
                            abandonForOrigin(lost);
                        const auto* silent = dynamic_cast<const LinkSilent*>(&lost);
                        drift.checked = false;
                        drift.error =
                            linkLostText(d.location, silent ? silenceText(silent->host(), silent->seconds())
                                                            : lost.what());
                        journal.error(drift.error);
                    } catch (const DatabaseError& refused) {
                        // Not a row the destination refused (those are journaled and passed over) but the
                        // repair itself: this destination is left as it is, the others are served.
                        drift.checked = false;
                        drift.error = refused.what();
                        journal.error(drift.error);
                    }
                }
                results[i] = std::move(drift);
            }
        } catch (...) {
            const std::lock_guard guard(failureLock);
            if (!failure)
                failure = std::current_exception();
            abandoned = true;
        }
    };
    {
        // At most one thread per wanted destination, and at least one; the jthreads all join at
        // the end of this block, before the failure is rethrown.
        const int lanes = std::clamp<int>(plan.lanes, 1, std::max<int>(1, static_cast<int>(wanted.size())));
        std::vector<std::jthread> threads;
        for (int i = 0; i < lanes && !wanted.empty(); ++i)
            threads.emplace_back(serve);
    }
    if (failure)
        std::rethrow_exception(failure);
    return results;
}

} // namespace envio
