#pragma once

#include <functional>
#include <string>
#include <vector>

namespace envio {

class Error;
class Query;
class StagedDataset;
struct ReplicationEvent;

// What an applier works on: the origin query that reads the changed rows, the destination staged dataset
// that writes them, the event, and who captures a delete the destination refuses (as the destination
// dataset's provider captures a refused write).
struct ApplyTarget {
    Query& origin;
    StagedDataset& destination;
    const ReplicationEvent& event;
    std::function<void(const Error&)> deleteRefused;
};

enum class ApplyOutcome {
    Applied, // the change reached the destination (or there was none to carry): the event is stamped
    Refused, // the destination refused rows: the event stays pending with the failure noted
};

// Carries the event's change from the origin into the destination. On return the origin query and the
// destination dataset are closed.
ApplyOutcome applyEvent(const ApplyTarget& target);

// The destination tables the appliers write.
const std::vector<std::string>& appliedTables();

} // namespace envio
