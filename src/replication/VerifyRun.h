#pragma once

#include "replication/DestinationRepair.h"
#include "replication/DriftReport.h"
#include "replication/SendRun.h"

#include <string>
#include <vector>

namespace envio {

// What a check or a repair tells as it goes; called from the threads that serve the destinations, several
// at once: an implementation must be safe for that.
class VerifyObserver : public RepairObserver {
public:
    // A destination was checked (before a repair, if one follows).
    virtual void destinationChecked(const DestinationDrift&) {}
    // A destination was repaired.
    virtual void destinationRepaired(const DestinationSummary&, const RepairOutcome&) {}
};

struct VerifyOptions {
    bool repair = false;                   // bring every difference level, then check again
    bool deleteExtra = false;              // with a repair: delete the extra rows of the price tables
    std::vector<std::string> destinations; // codes of the destinations to check; empty: all of them
};

// Checks the destinations of the plan (those named, or all), several at once, each on a thread of its own
// with attachments of its own; with a repair, repairs each destination that is not level and checks it
// again. Returns what was found of each, in the order of the list (a code named but not in the list comes
// back unchecked). Writes nothing without a repair; a repair runs under the caller's run lock. A failure of
// the origin ends it and is raised once every thread has ended.
std::vector<DestinationDrift> verifyDestinations(RunPlan plan, const VerifyOptions& options,
                                                 VerifyObserver& observer);

} // namespace envio
