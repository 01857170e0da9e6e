#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace envio {

struct VerifyCommandOptions {
    std::optional<std::string> passwordFile; // where a password argument "-" is read from
    bool json = false;                       // the report as JSON (progress then goes to standard error)
    std::optional<std::string> metrics;      // where the drift metrics go
    bool repair = false;                     // bring every difference level
    bool deleteExtra = false;                // with a repair: delete the extra rows of the price tables
    std::vector<std::string> destinations;   // the destinations to check; empty: all of them
    int lanes = 0;                           // destinations checked at once; 0 takes the settings file's
    int networkWait = 0;                     // seconds a server may stay silent; 0 takes the settings file's
};

// envio-precios-run --verify and --repair: logs in as a send run does (server, user, password and origin
// company of the positional arguments), then checks whether each destination holds exactly the origin's rows
// of the six replicated tables, and with --repair brings them level under the run lock. Prints what it found
// of each destination, for people or as JSON. Returns 0 when every destination checked is level, 1 when some
// is not or could not be checked (or a failure ended it), 2 when it could not start (no origin company,
// another run in progress) and 64 for a wrong command line.
int runVerify(const std::vector<std::string>& args, std::ostream& out, const VerifyCommandOptions& options);

} // namespace envio
