#pragma once

#include "db/ParameterList.h"
#include "replication/RunObserver.h"
#include "replication/SendLane.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace envio {

class ReplicationSession;

enum class RunOutcome {
    Completed, // every destination visited; the timer is on again
    Refused,   // no origin company, or "Conectar" not done: nothing was touched
    Ignored,   // a run was already in progress in this process
    Busy,      // another process is sending from the same installation directory: nothing was touched
    Stopped,   // a stop was asked for: the run ended after the event it was applying
};

// What one send run is to do: the destinations in the order of the list (code, name, location and position),
// the origin's connection parameters, those the destinations' connections start from, what every destination
// is given, and how many destinations are served at once.
struct RunPlan {
    std::vector<DestinationSummary> destinations;
    ParameterList origin;
    ParameterList destination;
    SendSettings settings;
    int lanes = 1;
};

// Why a run over the session cannot start, in the operator's words (code page): no origin company shown by
// the selector (`originCompanyText`), or "Conectar" not done. Nothing when it can.
std::optional<std::string> runRefusal(ReplicationSession& session, const QString& originCompanyText);

// The plan of a run over the session: a copy of its destination list as it stands (unsaved changes included),
// its origin connection, and the settings file's lock wait, network wait and lanes unless given (0: the
// file's). The run works from the copy, so the list may be edited while it goes on.
RunPlan planRun(ReplicationSession& session, bool noRetry, int lanes = 0, int networkWait = 0);

// Reads the replication credentials of the destinations from the origin's CONFIGURACION into the plan's
// settings, on an attachment of its own. A lost or silent origin ends it with the operator's text.
void readReplicationCredentials(RunPlan& plan);

// One send run: the replication credentials read from the origin, then for every destination its pending
// events applied and stamped, several destinations at once, each on a thread of its own with its own
// attachments. Entries of one company go to one thread in the order of the list, since they read the same
// events. The run reports to `observer` as it goes. It holds no lock: the caller takes the run lock first.
//
// A destination that cannot be reached, is silent or loses its link is given up and the others are served. A
// failure that abandons the run (the origin lost or silent, a statement the destination cannot run, a row
// that cannot be put in place) ends every thread before its next event and is raised once they have all
// ended.
class SendRun {
public:
    SendRun(RunPlan plan, RunObserver& observer) : plan_(std::move(plan)), observer_(observer) {}

    // Completed, or Stopped when a stop ended it early. The summaries of the destinations it reached.
    RunOutcome run();
    const std::vector<DestinationSummary>& destinations() const { return plan_.destinations; }
    // What the destinations were given, the credentials read from the origin included.
    const SendSettings& settings() const { return plan_.settings; }

private:
    RunPlan plan_;
    RunObserver& observer_;
};

} // namespace envio
