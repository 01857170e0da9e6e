/*
 * Runs the check and repair commands. It logs in through the same unattended sequence as a send
 * run, but the sequence's send step compares each destination with the origin and, with a repair,
 * brings it level. VerifySteps keeps the drift found during the sequence. runVerify then prints it
 * as text or JSON, writes metrics and turns the results into an exit code. While the check runs,
 * ConsoleVerifyObserver writes its progress lines holding its own mutex.
 */
#include "unattended/VerifyCommand.h"

#include "app/Dialogs.h"
#include "app/FailureTranslation.h"
#include "app/LogPriority.h"
#include "app/PasswordFile.h"
#include "app/RunLock.h"
#include "app/StartArguments.h"
#include "app/StopRequest.h"
#include "base/AnsiCodec.h"
#include "base/OneLine.h"
#include "db/Error.h"
#include "replication/VerifyRun.h"
#include "unattended/HeadlessOrigin.h"
#include "unattended/RunnerCommandLine.h"
#include "unattended/UnattendedRun.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>

namespace envio {

namespace {

// Codes, captions and server messages arrive in the system's encoding; they are decoded and
// re-encoded as UTF-8 for the console.
std::string utf8(const std::string& bytes) {
    return fromAnsi(bytes).toUtf8().toStdString();
}

// What a check tells as it goes: a line per destination checked or repaired and the repair's progress go
// to `progress`; a row the destination refused goes to standard error, as a refused event does.
class ConsoleVerifyObserver : public VerifyObserver {
public:
    explicit ConsoleVerifyObserver(std::ostream& progress) : out_(progress) {}

    // An unchecked destination prints its error flattened to one line; a checked one prints one of
    // two verdicts, chosen by level().
    void destinationChecked(const DestinationDrift& d) override {
        const std::lock_guard guard(lock_);
        out_ << "  " << utf8(d.caption()) << ": "
             << (!d.checked  ? "sin verificar: " + utf8(oneLine(d.error))
                 : d.level() ? std::string("igual al origen")
                             : std::string("diferente del origen"))
             << std::endl;
    }
    void repairProgress(const DestinationSummary& d, const RepairProgress& p) override {
        const std::lock_guard guard(lock_);
        out_ << "  " << utf8(d.code) << ": reparadas " << p.done << " de " << p.total << " filas";
        // Rate and remaining time appear only once rowsPerSecond is positive, which also keeps the
        // division off zero; e.g. 400 of 1000 rows at 50 rows/s prints "50 filas/s, faltan 12 s".
        if (p.rowsPerSecond > 0) {
            out_ << ", " << std::llround(p.rowsPerSecond) << " filas/s";
            if (p.done < p.total)
                out_ << ", faltan " << std::llround(static_cast<double>(p.total - p.done) / p.rowsPerSecond)
                     << " s";
        }
        // The table is named only when the report carries one.
        if (!p.table.empty())
            out_ << " (" << p.table << ")";
        out_ << std::endl;
    }
    void rowRefused(const DestinationSummary& d, const std::string& table, const TableKey& key,
                    const std::string& message) override {
        // No lock is taken here: the line goes through logLine, not through out_.
        logLine(LogPriority::Warning,
                utf8(d.code) + " " + table + " " + utf8(keyCaption(key)) + ": " + utf8(message));
    }
    void destinationRepaired(const DestinationSummary& d, const RepairOutcome& r) override {
        const std::lock_guard guard(lock_);
        // "(detenida)" marks a repair that ended on a stop.
        out_ << "  " << utf8(d.code) << ": escritas " << r.written << ", borradas " << r.deleted
             << ", rechazadas " << r.refused << (r.stopped ? " (detenida)" : "") << std::endl;
    }

private:
    std::mutex lock_;
    std::ostream& out_;
};

// The sequence's send step replaced by a check; what it finds is left in results for runVerify to
// print.
class VerifySteps : public HeadlessOrigin {
public:
    VerifySteps(const VerifyCommandOptions& options, std::ostream& progress)
        : options_(options), observer_(progress) {}

    RunOutcome send() override {
        if (const auto refused = refusal()) {
            dialogs().message(fromAnsi(*refused));
            return RunOutcome::Refused;
        }
        // A repair writes as a send run does: never beside one.
        std::optional<RunLock> lock;
        // A plain check only reads, so it takes no lock and may run beside a send run; a lock held
        // elsewhere makes a repair return Busy.
        if (options_.repair) {
            lock.emplace();
            if (!lock->taken())
                return RunOutcome::Busy;
        }
        VerifyOptions verify;
        verify.repair = options_.repair;
        verify.deleteExtra = options_.deleteExtra;
        verify.destinations = options_.destinations;
        // planRun gets false where a send run passes noRetry(); a lanes or network wait of 0 falls
        // back to the settings file.
        results = verifyDestinations(planRun(session(), false, options_.lanes, options_.networkWait), verify,
                                     observer_);
        // Completed even when destinations differ or could not be checked; runVerify judges the
        // results.
        return RunOutcome::Completed;
    }

    std::vector<DestinationDrift> results;

private:
    // Held by reference, so the options must outlive these steps, as runVerify's do.
    const VerifyCommandOptions& options_;
    ConsoleVerifyObserver observer_;
};

} // namespace

int runVerify(const std::vector<std::string>& args, std::ostream& out, const VerifyCommandOptions& options) {
    const std::optional<StartArguments> given = runArguments(args, false, options.passwordFile);
    if (!given)
        return ExitUsage;
    const StartArguments& arguments = *given;
    // With JSON only the report goes to out, which keeps it parseable; progress lines move to
    // standard error.
    std::ostream& progress = options.json ? std::cerr : out;
    try {
        VerifySteps steps(options, progress);
        switch (runUnattendedSequence(steps, arguments)) {
        case RunOutcome::Completed:
            break;
        case RunOutcome::Busy:
            dialogs().message(runInProgressText());
            return ExitRefused;
        // Refused, Ignored and Stopped all end as a refusal before any report is printed.
        default:
            return ExitRefused;
        }
        const std::vector<DestinationDrift>& results = steps.results;
        // The report is printed even after a stop, so what was checked so far is shown.
        out << (options.json ? driftJson(results) : driftText(results)) << std::flush;
        // A stop returns its own exit code and skips the metrics.
        if (stop::requested())
            return stop::exitCode();
        if (options.metrics && !writeDriftMetrics(results, QDateTime::currentDateTime(), *options.metrics))
            logLine(LogPriority::Failure,
                    "envio-precios-run: no se pudieron escribir las m\u00e9tricas " + *options.metrics);
        // all_of is true for an empty list, so a run that checked no destination returns 0.
        const bool level =
            std::all_of(results.begin(), results.end(), [](const DestinationDrift& d) { return d.level(); });
        return level ? ExitCompleted : ExitFailed;
    } catch (const SilentAbort&) {
        return ExitFailed;
    } catch (const OperatorError& e) {
        dialogs().message(fromAnsi(e.what()));
        return ExitFailed;
    } catch (const std::exception& e) {
        dialogs().message(translateFailure(e));
        return ExitFailed;
    }
}

} // namespace envio
