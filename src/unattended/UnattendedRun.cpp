#include "unattended/UnattendedRun.h"

#include "app/Dialogs.h"
#include "app/FailureTranslation.h"
#include "app/LogPriority.h"
#include "app/PasswordFile.h"
#include "app/RunLock.h"
#include "app/StopRequest.h"
#include "base/AnsiCodec.h"
#include "replication/ReplicationSession.h"
#include "unattended/HeadlessOrigin.h"
#include "unattended/RunMetrics.h"
#include "unattended/RunSummary.h"
#include "unattended/RunnerCommandLine.h"
#include "unattended/UnattendedSequence.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>

namespace envio {

namespace {

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// What a send run tells goes to the output: the caption of every destination and a summary after it; a
// refused event, a destination given up and a missing installation directory go to standard error, as
// the program's boxes do without a display. Reports come from several threads at once.
class ConsoleRunObserver : public RunObserver {
public:
    explicit ConsoleRunObserver(std::ostream& out) : out_(out) {}

    std::vector<RunSummary::Destination> done;
    std::string lastError; // the last failure told during the run

    void destinationStarted(const DestinationSummary& s) override {
        const std::lock_guard guard(lock_);
        out_ << utf8(transmittingCaption(fromAnsi(s.name))) << std::endl;
    }
    void eventRefused(const DestinationSummary&, const std::string&, const std::string& boxText) override {
        const std::lock_guard guard(lock_);
        lastError = boxText;
        errorLine(fromAnsi(boxText));
    }
    void destinationGivenUp(const DestinationSummary& s) override {
        const std::lock_guard guard(lock_);
        errorLine(fromAnsi(s.lastError));
    }
    void journalDirectoryMissing() override {
        const std::lock_guard guard(lock_);
        errorLine(QStringLiteral(
            "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\KDM\\VERTano2021\\Directorio"));
    }
    // A drain runs again while a destination filled its reading and moved forward; what the runs did is
    // told together.
    void startPass() {
        const std::lock_guard guard(lock_);
        progressed_ = false;
    }
    bool progressed() {
        const std::lock_guard guard(lock_);
        return progressed_;
    }

    void destinationDone(const DestinationSummary& s) override {
        const std::lock_guard guard(lock_);
        if (s.read >= 100 && s.applied > 0)
            progressed_ = true;
        // In the order of the destination list, whatever order they ended in.
        const auto at =
            std::lower_bound(done.begin(), done.end(), s.position,
                             [](const RunSummary::Destination& e, int p) { return e.sent.position < p; });
        if (at != done.end() && at->sent.position == s.position) {
            DestinationSummary& sum = at->sent;
            sum.read += s.read;
            sum.applied += s.applied;
            sum.failed += s.failed;
            sum.connected = s.connected;
            sum.link = s.link;
            if (!s.lastError.empty())
                at->lastError = sum.lastError = s.lastError;
        } else {
            RunSummary::Destination d;
            d.sent = s;
            d.lastError = s.lastError;
            done.insert(at, std::move(d));
        }
        out_ << "  " << utf8(fromAnsi(s.code)) << ": ";
        if (s.link == DestinationLink::Unreachable)
            out_ << "sin conexi\u00f3n con " << utf8(fromAnsi(s.location)) << "; ";
        else if (s.link == DestinationLink::Silent)
            out_ << "sin respuesta de " << utf8(fromAnsi(s.location)) << "; ";
        else if (s.link == DestinationLink::Lost)
            out_ << "conexi\u00f3n perdida con " << utf8(fromAnsi(s.location)) << "; ";
        out_ << "le\u00eddos " << s.read << ", aplicados " << s.applied << ", con error " << s.failed
             << std::endl;
    }

private:
    // A refused event or a destination given up: the run went on past it.
    static void errorLine(const QString& text) {
        const QByteArray line = text.toUtf8();
        logLine(LogPriority::Warning,
                std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    }

    std::mutex lock_;
    std::ostream& out_;
    bool progressed_ = false;
};

// The unattended steps without a display.
class HeadlessSteps : public HeadlessOrigin {
public:
    explicit HeadlessSteps(std::ostream& out) : observer_(out) {}

    RunOutcome send() override {
        if (const auto refused = refusal()) {
            dialogs().message(fromAnsi(*refused));
            return RunOutcome::Refused;
        }
        const RunLock lock;
        if (lock.state() == RunLock::State::Failed)
            throw OperatorError(toAnsi(lock.failureText()));
        if (!lock.taken())
            return RunOutcome::Busy;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(drainSeconds);
        for (;;) {
            observer_.startPass();
            const RunOutcome outcome =
                SendRun(planRun(session(), noRetry(), lanes, networkWait), observer_).run();
            if (drainSeconds == 0 || outcome != RunOutcome::Completed || !observer_.progressed() ||
                std::chrono::steady_clock::now() >= until)
                return outcome;
        }
    }

    int lanes = 0;        // destinations served at once; 0 takes the settings file's
    int networkWait = 0;  // seconds a server may stay silent; 0 takes the settings file's
    int drainSeconds = 0; // runs again at once while a destination filled its reading, this long at most

    ConsoleRunObserver& observer() { return observer_; }

    // What the destinations the run met have pending now. Not after a stop: that is to end soon, and the
    // metrics keep the figures last known.
    void readPending(RunSummary& summary) {
        summary.destinations = observer_.done;
        if (!stop::requested())
            summary.readPending(session().origin(), noRetry());
    }

private:
    ConsoleRunObserver observer_;
};

} // namespace

int runUnattended(const std::vector<std::string>& args, std::ostream& out, const RunOptions& options) {
    const std::optional<StartArguments> given = runArguments(args, true, options.passwordFile);
    if (!given)
        return ExitUsage;
    const StartArguments& arguments = *given;
    RunSummary summary;
    summary.started = QDateTime::currentDateTime();
    auto finish = [&](const char* outcome, int exitCode) {
        summary.outcome = outcome;
        summary.exitCode = exitCode;
        summary.finished = QDateTime::currentDateTime();
        // Each file is renamed into place whole, and a stop waits for it.
        if (options.summaryJson) {
            const stop::Finishing writing("resumen");
            if (!summary.write(*options.summaryJson))
                logLine(LogPriority::Failure,
                        "envio-precios-run: no se pudo escribir el resumen " + *options.summaryJson);
        }
        if (options.metrics) {
            const stop::Finishing writing("metricas");
            if (!writeRunMetrics(summary, *options.metrics))
                logLine(LogPriority::Failure,
                        "envio-precios-run: no se pudieron escribir las m\u00e9tricas " + *options.metrics);
        }
        return exitCode;
    };
    try {
        HeadlessSteps steps(out);
        steps.lanes = options.lanes;
        steps.networkWait = options.networkWait;
        steps.drainSeconds = options.drainSeconds;
        RunOutcome outcome;
        try {
            outcome = runUnattendedSequence(steps, arguments);
        } catch (...) {
            summary.error = steps.observer().lastError;
            steps.readPending(summary);
            throw;
        }
        steps.readPending(summary);
        switch (outcome) {
        case RunOutcome::Completed:
            return finish("completed", ExitCompleted);
        case RunOutcome::Refused:
        case RunOutcome::Ignored:
            return finish("refused", ExitRefused);
        case RunOutcome::Busy:
            dialogs().message(runInProgressText());
            return finish("busy", ExitRefused);
        case RunOutcome::Stopped:
            return finish("stopped", stop::exitCode());
        }
    } catch (const SilentAbort&) {
        // Already reported by the error capture, whose box text the summary keeps; the journal gets the end.
        logLine(LogPriority::Failure, "envio-precios-run: un fallo abandon\u00f3 el env\u00edo");
        return finish("failed", ExitFailed);
    } catch (const OperatorError& e) {
        summary.error = e.what();
        dialogs().message(fromAnsi(e.what()));
        return finish("failed", ExitFailed);
    } catch (const std::exception& e) {
        summary.error = e.what();
        dialogs().message(translateFailure(e));
        return finish("failed", ExitFailed);
    }
    return finish("failed", ExitFailed);
}

} // namespace envio
