/*
 * Counts the unstamped events on the origin for destination companies, split between those a run
 * would send and those it passes over. figuresWhere runs tally once for each kind on a single
 * query, each time joining a kind's condition with a company filter. tally reads both counts in
 * one statement, and it reads the oldest dated moment only when some event is dated. The overloads
 * that take a list of codes turn a closed origin or a DatabaseError into an empty optional. The
 * single-code overload lets failures through.
 */
#include "replication/PendingFigures.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/SqlLiteral.h"
#include "db/Value.h"
#include "replication/ReplicationSession.h"
#include "replication/SendRun.h"

namespace envio {

namespace {

const char* const kOtherTypes = "rpev_tipo in (126, 1125, 1126, 229, 2291)";

EventTally tally(Query& query, const std::string& where) {
    EventTally t;
    query.clear();
    // count(rpev_fecreg) skips nulls, so the difference is the undated number: 10 events with 7
    // dated give undated 3.
    query.add("select count(*), count(*) - count(rpev_fecreg) from replica_eventos where " + where);
    query.open();
    t.count = query.field(0).AsInteger();
    t.undated = query.field(1).AsInteger();
    query.close();
    // When every event is undated, for example count 5 and undated 5, the second query is skipped
    // and oldestDated stays invalid.
    if (t.count > t.undated) {
        query.clear();
        query.add("select first 1 rpev_fecreg, rpev_horareg from replica_eventos where " + where +
                  " and rpev_fecreg is not null order by rpev_fecreg, rpev_horareg");
        query.open();
        if (!query.isEmpty())
            t.oldestDated = eventMoment(query.field(0).AsVariant(), query.field(1).AsVariant());
        query.close();
    }
    return t;
}

PendingFigures figuresWhere(Connection& origin, const std::string& companies, bool noRetry) {
    Query query("QPendientes", origin);
    try {
        PendingFigures f;
        f.pending = tally(query, sendableCondition(noRetry) + " and " + companies);
        f.ignored = tally(query, passedOverCondition(noRetry) + " and " + companies);
        return f;
    } catch (...) {
        query.close();
        throw;
    }
}

} // namespace

QDateTime eventMoment(const Value& date, const Value& time) {
    // A date column that already holds a date and time wins, and `time` is ignored. A null time
    // gives midnight.
    return date.kind() == Value::Kind::DateTime
               ? date.asDateTime()
               : QDateTime(date.asDate(), time.isNull() ? QTime(0, 0) : time.asTime());
}

std::string sendableCondition(bool noRetry) {
    return std::string("rpev_fecrep is null and ((rpev_tipo = 101 and rpev_oper = 'I') or ") + kOtherTypes +
           ")" + (noRetry ? " and rpev_error is null" : "");
}

std::string passedOverCondition(bool noRetry) {
    std::string passed = "(rpev_tipo = 101 and rpev_oper is distinct from 'I')";
    // With noRetry, failed events of the sendable kinds move here, which keeps this condition
    // disjoint from sendableCondition.
    if (noRetry)
        passed = "(" + passed + " or (rpev_error is not null and ((rpev_tipo = 101 and rpev_oper = 'I') or " +
                 kOtherTypes + ")))";
    return "rpev_fecrep is null and " + passed;
}

std::optional<long long> EventTally::oldestAgeSeconds(const QDateTime& now) const {
    // One undated event suppresses the age even when dated events exist.
    if (count == 0 || undated > 0 || !oldestDated.isValid())
        return std::nullopt;
    return oldestDated.secsTo(now);
}

PendingFigures readPendingFigures(Connection& origin, const std::string& code, bool noRetry) {
    return figuresWhere(origin, "rpev_compania = " + sqlTextLiteral(code), noRetry);
}

std::optional<PendingFigures> readPendingFigures(Connection& origin, const std::vector<std::string>& codes,
                                                 bool noRetry) {
    if (!origin.isOpen())
        return std::nullopt;
    // An empty list yields zero figures without touching the database.
    if (codes.empty())
        return PendingFigures{};
    std::string list;
    for (const std::string& code : codes)
        list += (list.empty() ? "" : ", ") + sqlTextLiteral(code);
    try {
        return figuresWhere(origin, "rpev_compania in (" + list + ")", noRetry);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

std::optional<PendingFigures> pendingForNextRun(ReplicationSession& session, bool noRetry) {
    if (!session.destinationList().isOpen())
        return std::nullopt;
    std::vector<std::string> codes;
    for (const DestinationSummary& d : planRun(session, noRetry).destinations)
        codes.push_back(d.code);
    return readPendingFigures(session.origin(), codes, noRetry);
}

} // namespace envio
