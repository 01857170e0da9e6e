/*
 * Checks whether a send run may start, builds its plan from the session's destination list and
 * settings, reads the replication credentials from the origin, and runs the send on several
 * threads. planRun copies the list into the plan's destinations, readReplicationCredentials fills
 * in the user and password, and SendRun::run groups destinations by company code and hands whole
 * groups to SendLane threads that take the next group from a shared counter. A thread's failure is
 * kept once and marks the run abandoned, so the other threads stop before their next destination;
 * it is rethrown after every thread has joined.
 */
#include "replication/SendRun.h"

#include "app/RunSettings.h"
#include "app/StopRequest.h"
#include "db/Error.h"
#include "db/Query.h"
#include "replication/EventTypes.h"
#include "replication/JournalSpool.h"
#include "replication/OperatorTexts.h"
#include "replication/ReplicationSession.h"

#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace envio {

namespace {

const char* const kUserQuery = "select CONF_VALOR from CONFIGURACION where CONF_MODULO = 'INVENTARIO' and "
                               "CONF_CATEGORIA = 'ARTICULOS' and CONF_PROPIEDAD = 'NOMBRE DE USUARIO PARA "
                               "REPLICACION DE ARTICULOS'";
const char* const kPasswordQuery =
    "select CONF_VALOR from CONFIGURACION where CONF_MODULO = 'INVENTARIO' and "
    "CONF_CATEGORIA = 'ARTICULOS' and CONF_PROPIEDAD = 'CLAVE DE USUARIO PARA "
    "REPLICACION DE ARTICULOS'";

// Clears the reused query, runs `select` and returns the first column of the first row. An empty
// result gives an empty string, so a missing setting reads as an empty user or password rather
// than failing.
std::string firstValue(Query& query, const char* select) {
    query.clear();
    query.add(select);
    query.open();
    std::string value = query.isEmpty() ? std::string() : query.field(0).AsString();
    query.close();
    return value;
}

} // namespace

std::optional<std::string> runRefusal(ReplicationSession& session, const QString& originCompanyText) {
    // The company check comes first, so with neither an origin company nor a connection the
    // operator is told of the missing company.
    if (originCompanyText.isEmpty())
        return noOriginText();
    if (!session.origin().isOpen() || !session.destinationList().isOpen())
        return notConnectedText();
    return std::nullopt;
}

RunPlan planRun(ReplicationSession& session, bool noRetry, int lanes, int networkWait) {
    RunPlan plan;
    StagedDataset& list = session.destinationList();
    // The run works from this copy of the list: the operator's current row stays where it is.
    const int current = list.recNo();
    // Restores only a positive row number; the guard runs however the function leaves, including
    // when a field read throws.
    const auto keepCurrent = qScopeGuard([&] {
        if (current > 0)
            list.setRecNo(current);
    });
    for (list.first(); !list.eof(); list.next()) {
        DestinationSummary d;
        d.code = list.fieldByName("RPPR_COD").AsString();
        d.name = list.fieldByName("RPPR_NOMBRE").AsString();
        d.location = companyLocation(list.fieldByName("RPPR_SERVIDOR").AsString(), d.code);
        // Position is the entry's index in the plan, so it follows the list order: the third row
        // gets 2.
        d.position = static_cast<int>(plan.destinations.size());
        d.unsaved = list.currentRowChanged();
        plan.destinations.push_back(std::move(d));
    }
    plan.origin = session.origin().parameters();
    plan.destination = session.destination().parameters();
    plan.settings.noRetry = noRetry;
    plan.settings.lockWaitSeconds = lockWaitSeconds();
    // A zero or negative argument falls back to the settings file's wait: networkWait 0 uses
    // networkWaitSeconds(), while 45 uses 45.
    plan.settings.networkWaitSeconds = networkWait > 0 ? networkWait : networkWaitSeconds();
    plan.settings.eventsPerGroup = eventsPerGroup();
    plan.lanes = lanes > 0 ? lanes : sendLanes();
    return plan;
}

void readReplicationCredentials(RunPlan& plan) {
    // An attachment of its own that lives only for this call, so the session's origin connection
    // is not used from here.
    Connection origin("DBEnvio", plan.origin);
    origin.setParameter("NetworkWait", std::to_string(plan.settings.networkWaitSeconds));
    origin.setLinkLabel(origin.name());
    Query settings("CBorrar", origin);
    try {
        plan.settings.user = firstValue(settings, kUserQuery);
        plan.settings.password = firstValue(settings, kPasswordQuery);
    } catch (const LinkSilent& silent) {
        throw OperatorError(originSilentText(silent.host(), silent.seconds()));
    } catch (const LinkLost& lost) {
        throw OperatorError(originLostText(lost.what()));
    }
}

RunOutcome SendRun::run() {
    // Lines a killed run left behind go to the journals before this run writes any.
    JournalSpool::recover();
    readReplicationCredentials(plan_);

    std::vector<DestinationSummary>& destinations = plan_.destinations;
    std::vector<std::vector<std::size_t>> groups;
    // Entries sharing a company code form one group in list order, each group placed by its first
    // entry: codes A, B, A, C give groups {0,2}, {1}, {3}. A group goes to one thread, so its
    // entries, which read the same events, are sent one after the other.
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const std::vector<std::size_t>& g) {
            return destinations[g.front()].code == destinations[i].code;
        });
        if (same == groups.end())
            groups.push_back({i});
        else
            same->push_back(i);
    }

    // Each fetch-and-increment of next gives a group index to exactly one thread.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandoned{false};
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto serve = [&] {
        try {
            // Each thread builds its own SendLane, so attachments are never shared between
            // threads.
            SendLane lane(plan_.origin, plan_.destination, plan_.settings, observer_, abandoned);
            for (std::size_t index = next++; index < groups.size() && !stopped; index = next++) {
                for (const std::size_t at : groups[index]) {
                    // Checked before every destination, not only every group: a stop or another
                    // thread's failure ends this thread between destinations and leaves the rest
                    // of its group unvisited.
                    if (stop::requested() || abandoned) {
                        // stopped records only an operator stop; an abandon leaves it false, so
                        // the outcome comes from the rethrown failure.
                        stopped = stopped || stop::requested();
                        return;
                    }
                    DestinationSummary& d = destinations[at];
                    observer_.destinationConnecting(d);
                    const bool completed = lane.send(d);
                    observer_.destinationDone(d);
                    // A false result ends this thread only; stopped is set only when a stop was
                    // asked for, since the other cause is an abandon raised by another thread.
                    if (!completed) {
                        stopped = stopped || stop::requested();
                        return;
                    }
                }
            }
        } catch (...) {
            // Only the first failure is kept and later ones are dropped; abandoned tells every
            // lane to stop.
            const std::lock_guard guard(failureLock);
            if (!failure)
                failure = std::current_exception();
            abandoned = true;
        }
    };
    {
        // Threads number between 1 and the group count: 4 planned lanes with 2 groups start 2
        // threads, and with no groups none start.
        const int lanes = std::clamp<int>(plan_.lanes, 1, std::max<int>(1, static_cast<int>(groups.size())));
        // The jthreads join when this block ends, so failure and stopped are read only after every
        // thread has finished.
        std::vector<std::jthread> threads;
        for (int i = 0; i < lanes && !groups.empty(); ++i)
            threads.emplace_back(serve);
    }
    if (failure)
        std::rethrow_exception(failure);
    // A stop asked for after the last destination still reports Stopped.
    return stopped || stop::requested() ? RunOutcome::Stopped : RunOutcome::Completed;
}

} // namespace envio
