#pragma once

#include "db/Rehearsal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace envio {

class Connection;
class ErrorCapture;
class Query;
class StagedDataset;
struct ReplicationEvent;

// Whether `event` may share a group with the events before it: it must not touch a row they touch, nor
// the row of a header (an article, a future price list, a discount) whose lines they touch, nor lines of a
// header they touch. `taken` holds what the group touches so far; the event's part is added when it may.
bool joinsGroup(const ReplicationEvent& event, std::vector<std::string>& taken);

// Applies events to the destination several at a time: rehearses the appliers of the events in order
// with the origin's rows read once and the destination's rows read together (one select per table), holds
// back the writes they generate, and sends them in one block in the destination's transaction. Nothing is
// committed or stamped here.
class GroupedApply {
public:
    GroupedApply(Connection& origin, Connection& destination, Query& originReader,
                 StagedDataset& destinationRows, ErrorCapture& capture);

    struct Outcome {
        std::size_t written = 0; // events written, from the first
        bool refused = false;    // the event after them was refused by the destination (and undone)
        long code = 0;           // with this error code
    };
    // Applies from the first of `events` as many as can go together, in one block or a few. When not all
    // were written, the event after those written is left to be applied on its own: the destination
    // refused it, or it could not be rehearsed, or no block could carry it.
    Outcome apply(const std::vector<const ReplicationEvent*>& events);

private:
    std::size_t rehearse(const std::vector<const ReplicationEvent*>& events,
                         std::vector<std::vector<DeferredWrite>>& writes);
    std::size_t runApplier(const std::vector<const ReplicationEvent*>& events, std::size_t limit,
                           std::vector<std::vector<DeferredWrite>>* writes, const ReadStore& originRows);

    Connection& origin_;
    Connection& destination_;
    Query& originReader_;
    StagedDataset& destinationRows_;
    ErrorCapture& capture_;
};

} // namespace envio
