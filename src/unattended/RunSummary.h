#pragma once

#include "replication/PendingFigures.h"
#include "replication/RunObserver.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

namespace envio {

class Connection;

// A destination's figures as members of a JSON object, read at `read`: "pending", "pendingUndated" (of them,
// without a registration date: then "oldestPendingSeconds" is null, as the oldest is older than any date),
// "oldestPendingSeconds", "ignored" and "oldestIgnoredSeconds"; all null when the figures are unknown.
void putFigures(QJsonObject& o, const std::optional<PendingFigures>& figures, const QDateTime& read);

// What monitoring needs to know of one unattended run, written as JSON: how it ended and, per destination,
// what was read, applied and failed, what is still pending and since when, what every run passes over, and
// the last error. Texts are code-page bytes until written, then UTF-8.
struct RunSummary {
    struct Destination {
        DestinationSummary sent;
        std::optional<PendingFigures>
            figures;           // pending and ignored events after the run, when they were read
        QDateTime figuresRead; // when they were read
        std::string lastError; // the last failure met for it, empty when none
    };

    std::string outcome; // "completed", "refused", "busy", "stopped", "failed"
    int exitCode = 0;
    QDateTime started;
    QDateTime finished;
    std::string error; // the failure that abandoned the run, empty when none
    std::vector<Destination> destinations;

    // Reads the pending and ignored events of every destination from the origin, as a run with `noRetry`
    // sees them; a reading that fails leaves them unknown.
    void readPending(Connection& origin, bool noRetry);
    // Writes the summary to `path` through a temporary file, so that a reader never sees half of it. Returns
    // false when it could not be written.
    bool write(const std::string& path) const;
};

} // namespace envio
