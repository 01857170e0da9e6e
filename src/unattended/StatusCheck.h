#pragma once

#include "replication/PendingFigures.h"

#include <QDateTime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace envio {

class Connection;

// Exit codes of the status check, those of a monitoring plugin.
enum StatusExit : int {
    StatusOk = 0,
    StatusWarning = 1,  // some destination's oldest pending event is at least the warning age
    StatusCritical = 2, // ... at least the critical age, or without a registration date
    StatusUnknown = 3,  // the origin could not be read (or did not answer in time)
};

// What the origin says of one destination company: its pending and ignored events (read at `read`), the
// note of the most recent unstamped event that carries one (code-page bytes, empty when none) and when an
// event of it was last stamped (invalid when never).
struct DestinationStatus {
    std::string code;
    std::string name;
    std::optional<PendingFigures> figures;
    QDateTime read;
    std::string lastError;
    QDateTime lastStamp;
};

// Reads the status of every destination company of the origin's destination list (the entries of one
// company once, under the first entry's name), "pending" as a run with `noRetry` sees it. Only reads: every
// query runs in a read-only transaction.
std::vector<DestinationStatus> readStatus(Connection& origin, bool noRetry = false);

// The exit code the figures give with these thresholds, in minutes.
StatusExit judgeStatus(const std::vector<DestinationStatus>& destinations, int warnAgeMinutes,
                       int critAgeMinutes);

struct StatusOptions {
    std::optional<std::string> passwordFile; // where a password argument "-" is read from
    bool json = false;
    int warnAgeMinutes = 15;
    int critAgeMinutes = 60;
    int networkWait = 0; // seconds the server may stay silent; 0 takes the settings file's
};

// envio-precios-run --status: connects to the origin company database named by the server string and the
// company code of the positional arguments (server, user, password, company) and prints the status of its
// destinations, a table for people or JSON for programs. A fifth argument "1" counts as the runs of
// "No reintentar errores" do. The origin's server is allowed to stay silent as long as in a run, then the
// check ends UNKNOWN. Returns the StatusExit.
int runStatus(const std::vector<std::string>& args, std::ostream& out, const StatusOptions& options);

} // namespace envio
