#pragma once

#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

namespace envio {

class Connection;
class ReplicationSession;
class Value;

// The moment an event's date and time columns name (registration or stamp): a date alone is its midnight.
QDateTime eventMoment(const Value& date, const Value& time);

// What "pending" means wherever it is counted (the status check, the metrics, the run's summary, the main
// window): the events a send run would send, that is those not stamped yet, of the six replicated types,
// an article event (101) only with the letter "I", and with "No reintentar errores" only those without a
// noted failure. The other unstamped events of those types are passed over by every run and stay where they
// are for good: they are counted apart, as ignored.

// SQL conditions on REPLICA_EVENTOS for the two kinds, without the destination company.
std::string sendableCondition(bool noRetry);
std::string passedOverCondition(bool noRetry);

// How many events of one kind there are and how old the oldest is. An event without a registration date
// counts as older than any dated one, as a run takes it up first.
struct EventTally {
    long long count = 0;
    long long undated = 0; // of them, without a registration date
    QDateTime oldestDated; // the oldest registration moment among the dated ones; invalid when none

    // Seconds from the oldest to `now`: nothing when there is none, and nothing with `undated` set when the
    // oldest has no date (it is older than anything).
    std::optional<long long> oldestAgeSeconds(const QDateTime& now) const;
    bool oldestUndated() const { return undated > 0; }
};

struct PendingFigures {
    EventTally pending;
    EventTally ignored;
};

// Reads the figures of one destination company from the origin. Failures of the database reach the caller.
PendingFigures readPendingFigures(Connection& origin, const std::string& code, bool noRetry);
// The events pending for all of these companies together; nothing when the origin cannot say (it is not
// connected, or its server does not answer).
std::optional<PendingFigures> readPendingFigures(Connection& origin, const std::vector<std::string>& codes,
                                                 bool noRetry);

// What the next run would send to the destination list as the session holds it (unsaved entries included);
// nothing when the list is not open or the origin cannot say.
std::optional<PendingFigures> pendingForNextRun(ReplicationSession& session, bool noRetry);

} // namespace envio
