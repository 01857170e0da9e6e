/*
 * Entry point of the headless runner. It installs the stop handlers and parses the command line,
 * and it answers help, version and command-line errors before any Qt application exists. It then
 * hands the positional arguments to exactly one of the status check, the verify and repair command
 * or the send run. Each of these gets its own options copied from the parsed line.
 */
#include "app/JournalOutput.h"
#include "app/LogPriority.h"
#include "app/RunSettings.h"
#include "app/StopRequest.h"
#include "unattended/RunnerCommandLine.h"
#include "unattended/StatusCheck.h"
#include "unattended/UnattendedRun.h"
#include "unattended/VerifyCommand.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    // Installed before anything else, so a stop request is caught at any later step.
    envio::stop::installHandlers();
    // Under systemd every line of the output is progress for the journal.
    std::optional<envio::JournalOutput> progress;
    if (envio::isJournalStream(fileno(stdout)))
        progress.emplace(std::cout, envio::LogPriority::Progress);
    const envio::RunnerCommandLine line = envio::RunnerCommandLine::parse(argc, argv);
    if (line.help) {
        std::cout << envio::runnerUsage();
        return envio::ExitCompleted;
    }
    if (line.version) {
        std::cout << "envio-precios-run " ENVIO_VERSION "\n";
        return envio::ExitCompleted;
    }
    // The failure line carries the usage text after the error.
    if (!line.error.empty()) {
        envio::logLine(envio::LogPriority::Failure,
                       "envio-precios-run: " + line.error + "\n" + envio::runnerUsage());
        // A monitoring plugin says UNKNOWN for a command line it does not understand.
        return line.status ? int{envio::StatusUnknown} : int{envio::ExitUsage};
    }
    // Every server of this process, the login's included, is given up after the command line's wait.
    if (line.networkWait > 0)
        envio::setNetworkWaitOverride(line.networkWait);
    // Help, version and command-line errors have all returned before this application object is
    // built.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Envio precios"));
    // Status wins over verify, repair and a send run when several are asked for.
    if (line.status) {
        envio::StatusOptions status;
        status.passwordFile = line.passwordFile;
        status.json = line.json;
        status.warnAgeMinutes = line.warnAgeMinutes;
        status.critAgeMinutes = line.critAgeMinutes;
        status.networkWait = line.networkWait;
        return envio::runStatus(line.positional, std::cout, status);
    }
    // Either flag selects the verify command; repair then decides whether it writes.
    if (line.verify || line.repair) {
        envio::VerifyCommandOptions verify;
        verify.passwordFile = line.passwordFile;
        verify.json = line.json;
        verify.metrics = line.metrics;
        verify.repair = line.repair;
        verify.deleteExtra = line.deleteExtra;
        verify.destinations = line.destinations;
        verify.lanes = line.lanes;
        verify.networkWait = line.networkWait;
        return envio::runVerify(line.positional, std::cout, verify);
    }
    // With no command flag, a send run.
    envio::RunOptions options;
    options.passwordFile = line.passwordFile;
    options.lanes = line.lanes;
    options.networkWait = line.networkWait;
    options.drainSeconds = line.drainSeconds;
    options.summaryJson = line.summaryJson;
    options.metrics = line.metrics;
    return envio::runUnattended(line.positional, std::cout, options);
}
