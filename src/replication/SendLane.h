#pragma once

#include "db/Connection.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "db/StagedDataset.h"
#include "replication/Appliers.h"
#include "replication/ErrorCapture.h"
#include "replication/GroupedApply.h"
#include "replication/JournalSpool.h"
#include "replication/RunObserver.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace envio {

class LinkLost;
struct ReplicationEvent;

// What a send run gives every destination it serves.
struct SendSettings {
    std::string user;     // the replication user of the destinations
    std::string password; // and its password
    int lockWaitSeconds = 60;
    int networkWaitSeconds = 30;
    bool noRetry = false;     // leave events that already failed
    int eventsPerGroup = 100; // events applied together in one message to the destination; 1: one by one
    // Sees every statement the run's attachments execute, with the attachment (tracing, tests).
    std::function<void(const Connection&, const std::string& sql, const std::vector<Value>& params)> trace;
};

// Sets a connection to attach to the destination `d` as a send run does: its location, the replication
// credentials and the run's waits; the link watch names it by the destination's name.
void aimAtDestination(Connection& connection, const DestinationSummary& d, const SendSettings& settings);

// Raises the failure that abandons a run, a check or a repair when the origin's link is lost or its server
// goes silent, in the operator's words.
[[noreturn]] void abandonForOrigin(const LinkLost& failure);

// One destination after another on a thread of its own: its own attachments to the origin and to the
// destination it is serving, the origin reader that also stamps, the event list, the destination rows, an
// error capture and a journal of its own. The events of a destination are applied in one transaction of the
// destination. They go in groups: a group's events are journaled, then written together and committed, then
// stamped in one statement of the origin; an event the destination refuses is applied again on its own,
// committed, then stamped or noted, and the events after it form the next group.
//
// A destination that cannot be reached, whose server stays silent or whose link is lost is given up for the
// run and the lane goes on with its next one; a failure of the origin, or one the run is abandoned for,
// leaves send() towards the run.
class SendLane {
public:
    SendLane(const ParameterList& origin, const ParameterList& destination, const SendSettings& settings,
             RunObserver& observer, const std::atomic<bool>& abandoned);
    ~SendLane();
    SendLane(const SendLane&) = delete;
    SendLane& operator=(const SendLane&) = delete;

    // Sends the pending events of `destination` (code, name, location and position given) and fills in the
    // rest of its summary. False when the run must end before the destination's last event (a stop was asked
    // for, or another lane abandoned the run).
    bool send(DestinationSummary& destination);

private:
    bool attach(DestinationSummary& destination);
    bool sendEvents(DestinationSummary& destination);
    void sendGroup(DestinationSummary& destination, const std::vector<ReplicationEvent>& events,
                   std::size_t from, std::size_t to);
    void applyAlone(DestinationSummary& destination, const ReplicationEvent& event);
    ApplyOutcome apply(const ReplicationEvent& event);
    void stamp(const std::vector<ReplicationEvent>& events, std::size_t from, std::size_t to);
    void rollBack();
    void giveUp(DestinationSummary& destination, DestinationLink link, const std::string& line);
    bool shouldStop() const;

    const SendSettings& settings_;
    RunObserver& observer_;
    const std::atomic<bool>& abandoned_;
    DestinationSummary* current_ = nullptr;
    Connection origin_;
    Connection destination_;
    JournalSpool journal_;
    Query originReader_;
    Query errorNote_;
    Query eventsQuery_;
    Provider eventsProvider_;
    StagedDataset events_;
    Query destinationQuery_;
    Provider destinationProvider_;
    StagedDataset destinationRows_;
    ErrorCapture capture_;
    GroupedApply grouped_;
};

} // namespace envio
