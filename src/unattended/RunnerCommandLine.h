#pragma once

#include "app/StartArguments.h"

#include <optional>
#include <string>
#include <vector>

namespace envio {

// The runner's command line: its options, then the five positional arguments as the operator's program takes
// them. Only the known options below are options; anything else is a positional argument, so that a password
// that begins with a dash still goes through ("--" ends the options).
struct RunnerCommandLine {
    bool help = false;
    bool version = false;
    std::optional<std::string> passwordFile; // --password-file FILE
    std::optional<std::string> summaryJson;  // --summary-json FILE
    int lanes = 0;                           // --parallel N; 0 when not given
    int networkWait = 0;                     // --network-wait SECONDS; 0 when not given
    int drainSeconds = 0;                    // --drain [SECONDS]: 600 when given without a number
    std::optional<std::string> metrics;      // --metrics FILE
    bool status = false;                     // --status: report the pending events instead of sending
    bool json = false;                       // --json: the status or the check for programs
    bool verify = false;                     // --verify: check the destinations against the origin
    bool repair = false;                     // --repair: check, then bring every difference level
    bool deleteExtra = false;                // --delete-extra: with --repair, delete extra rows
    std::vector<std::string> destinations;   // --destination CODE, once per destination
    int warnAgeMinutes = 15;                 // --warn-age MINUTES
    int critAgeMinutes = 60;                 // --crit-age MINUTES
    std::vector<std::string> positional;
    std::string error; // a usage error, empty when the line was understood

    static RunnerCommandLine parse(int argc, char** argv);
};

// The positional arguments as the unattended start takes them (server, user, password, company, "1"), the
// password read from its file when given as "-". Raises the password file's refusal.
StartArguments runnerArguments(const std::vector<std::string>& positional,
                               const std::optional<std::string>& passwordFile);

// The same for a send run or a check: four positional arguments, or five when `noRetry` allows the "1";
// nothing, the usage or the password file's refusal written to standard error, when they cannot serve.
std::optional<StartArguments> runArguments(const std::vector<std::string>& positional, bool noRetry,
                                           const std::optional<std::string>& passwordFile);

// What --help prints: the synopsis, the arguments, the options and every exit code.
std::string runnerUsage();

} // namespace envio
