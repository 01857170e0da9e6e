#include "replication/SendLane.h"

#include "app/StopRequest.h"
#include "db/Error.h"
#include "db/FbSession.h"
#include "db/SqlLiteral.h"
#include "replication/Appliers.h"
#include "replication/EventFields.h"
#include "replication/OperatorTexts.h"
#include "replication/PendingFigures.h"
#include "replication/ReplicationEvent.h"

#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>

namespace envio {

namespace {

// The events a run sends (see PendingFigures: an article event only with the letter "I", whose others stay
// pending untouched and must not fill the reading and starve the destination's later events), the first 100.
std::string eventQuery(const std::string& code, bool noRetry) {
    return "select first 100 * from replica_eventos where " + sendableCondition(noRetry) +
           " and rpev_compania = " + sqlTextLiteral(code) + " order by rpev_fecreg, rpev_horareg";
}

// The stamp is written in ISO form from one clock reading: the database reads it the same way whatever the
// regional formats of the user running the program.
std::string stampStatement(const std::vector<ReplicationEvent>& events, std::size_t from, std::size_t to) {
    const QDateTime now = QDateTime::currentDateTime();
    std::string text = "UPDATE REPLICA_EVENTOS SET RPEV_FECREP = '" +
                       now.date().toString(Qt::ISODate).toStdString() + "', RPEV_HORAREP = '" +
                       now.time().toString(QStringLiteral("HH:mm:ss")).toStdString() + "' where RPEV_ID ";
    if (to - from == 1)
        return text + "= " + std::to_string(events[from].id);
    text += "in (";
    for (std::size_t i = from; i < to; ++i)
        text += (i == from ? "" : ", ") + std::to_string(events[i].id);
    return text + ")";
}

// Error codes of a statement that waited for a row another transaction holds, until the wait ran out or the
// holder committed a change of it.
bool isLockWait(long code) {
    constexpr long kDeadlock = 335544336;
    constexpr long kLockConflict = 335544345;
    constexpr long kUpdateConflict = 335544451;
    constexpr long kLockTimeout = 335544878;
    return code == kDeadlock || code == kLockConflict || code == kUpdateConflict || code == kLockTimeout;
}

} // namespace

void abandonForOrigin(const LinkLost& failure) {
    if (const auto* silent = dynamic_cast<const LinkSilent*>(&failure))
        throw OperatorError(originSilentText(silent->host(), silent->seconds()));
    throw OperatorError(originLostText(failure.what()));
}

void aimAtDestination(Connection& c, const DestinationSummary& d, const SendSettings& settings) {
    c.disconnect();
    c.setParameter("Database", d.location);
    c.setParameter("User_Name", settings.user);
    c.setParameter("password", settings.password);
    c.setParameter("LockTimeout", std::to_string(settings.lockWaitSeconds));
    c.setParameter("NetworkWait", std::to_string(settings.networkWaitSeconds));
    c.setLinkLabel(d.name);
}

SendLane::SendLane(const ParameterList& origin, const ParameterList& destination,
                   const SendSettings& settings, RunObserver& observer, const std::atomic<bool>& abandoned)
    : settings_(settings), observer_(observer), abandoned_(abandoned), origin_("DBEnvio", origin),
      destination_("DBCia", destination), journal_([&observer] { observer.journalDirectoryMissing(); }),
      originReader_("Qcopiades", origin_), errorNote_("QNotaError", origin_),
      eventsQuery_("QEventos", origin_), eventsProvider_("PEventos", eventsQuery_, true),
      events_("CEventos", eventsProvider_, eventListFields()), destinationQuery_("QDestino", destination_),
      destinationProvider_("PDestino", destinationQuery_, true),
      destinationRows_("CDestino", destinationProvider_), capture_(errorNote_, journal_),
      grouped_(origin_, destination_, originReader_, destinationRows_, capture_) {
    origin_.setParameter("NetworkWait", std::to_string(settings.networkWaitSeconds));
    origin_.setLinkLabel(origin_.name());
    capture_.bind({&eventsProvider_, &destinationProvider_}, {&events_, &destinationRows_});
    if (settings.trace) {
        for (Connection* c : {&origin_, &destination_})
            c->setStatementObserver(
                [c, &trace = settings.trace](const std::string& sql, const std::vector<Value>& params) {
                    trace(*c, sql, params);
                });
    }
    capture_.setListener([this](const CapturedFailure& failure) {
        if (current_) {
            current_->lastError = failure.message;
            observer_.eventRefused(*current_, failure.message, failure.boxText);
        }
    });
}

SendLane::~SendLane() = default;

bool SendLane::shouldStop() const {
    return stop::requested() || abandoned_.load();
}

bool SendLane::send(DestinationSummary& d) {
    current_ = &d;
    // The destination's lines go to the journals as one block, whatever way it ends.
    const auto done = qScopeGuard([this] {
        journal_.merge();
        current_ = nullptr;
    });
    const bool connected = attach(d);
    observer_.destinationStarted(d);
    try {
        events_.close();
        events_.setCommandText(eventQuery(d.code, settings_.noRetry));
        events_.open();
    } catch (const LinkLost& lost) {
        abandonForOrigin(lost);
    }
    d.read = events_.recordCount();
    journal_.audit("Inicio", d.code, std::to_string(d.read));
    if (!connected) {
        giveUp(d, d.link, d.lastError);
        events_.close();
        return true;
    }
    observer_.eventsRead(d);
    const auto closeEvents = qScopeGuard([this] { events_.close(); });
    return sendEvents(d);
}

bool SendLane::attach(DestinationSummary& d) {
    aimAtDestination(destination_, d, settings_);
    try {
        destination_.connect();
        d.connected = true;
        d.link = DestinationLink::Connected;
    } catch (const LinkSilent& silent) {
        d.connected = false;
        d.link = DestinationLink::Silent;
        d.lastError = silentServerText(d.location, silent.host(), silent.seconds());
    } catch (const Error&) {
        // The connect's own failure text is not kept: the journal says the database could not be reached.
        d.connected = false;
        d.link = DestinationLink::Unreachable;
        d.lastError = unreachableText(d.location);
    }
    return d.connected;
}

void SendLane::giveUp(DestinationSummary& d, DestinationLink link, const std::string& line) {
    d.link = link;
    d.lastError = line;
    journal_.error(line);
    observer_.destinationGivenUp(d);
}

bool SendLane::sendEvents(DestinationSummary& d) {
    try {
        if (d.read > 0) {
            // In the transaction the first event goes on with: the tables' columns are read in one go.
            destination_.startTransaction();
            destination_.preloadColumnDescriptions(appliedTables());
        }
        std::vector<ReplicationEvent> events;
        for (events_.first(); !events_.eof(); events_.next())
            events.push_back(ReplicationEvent::fromCurrentRow(events_));
        const auto most = static_cast<std::size_t>(std::max(1, settings_.eventsPerGroup));
        for (std::size_t next = 0; next < events.size();) {
            if (shouldStop())
                return false;
            // A stop asked for from here on waits until the group is applied, stamped and journaled.
            const stop::EventInProgress inProgress;
            // The group ends before an event that touches a row the group already touches.
            std::vector<std::string> taken;
            std::size_t end = next;
            while (end < events.size() && end - next < most && joinsGroup(events[end], taken))
                ++end;
            // Every event of the group is journaled before any of them is sent.
            for (std::size_t i = next; i < end; ++i) {
                observer_.eventStarted(d, events[i].summary());
                journal_.audit(events[i].idText, events[i].typeText, events[i].code);
            }
            sendGroup(d, events, next, end);
            next = end;
        }
        destination_.commit();
    } catch (const LinkLost& lost) {
        if (!destination_.linkLost())
            abandonForOrigin(lost);
        // The events in flight died with the link: nothing of them was committed and none was stamped.
        const auto* silent = dynamic_cast<const LinkSilent*>(&lost);
        giveUp(d, silent ? DestinationLink::Silent : DestinationLink::Lost,
               silent ? linkLostText(d.location, silenceText(silent->host(), silent->seconds()))
                      : linkLostText(d.location, lost.what()));
    }
    return true;
}

void SendLane::sendGroup(DestinationSummary& d, const std::vector<ReplicationEvent>& events, std::size_t from,
                         std::size_t to) {
    for (std::size_t i = from; i < to;) {
        if (to - i == 1) {
            applyAlone(d, events[i]);
            ++i;
            continue;
        }
        std::vector<const ReplicationEvent*> group;
        for (std::size_t k = i; k < to; ++k)
            group.push_back(&events[k]);
        GroupedApply::Outcome outcome;
        try {
            if (!destination_.inTransaction())
                destination_.startTransaction();
            outcome = grouped_.apply(group);
            if (outcome.written > 0)
                destination_.commitRetaining();
        } catch (...) {
            rollBack();
            throw;
        }
        if (outcome.written > 0) {
            try {
                stamp(events, i, i + outcome.written);
            } catch (const LinkLost& lost) {
                abandonForOrigin(lost);
            }
            for (std::size_t k = i; k < i + outcome.written; ++k) {
                ++d.applied;
                observer_.eventApplied(d, events[k]);
            }
            i += outcome.written;
        }
        // The event the destination refused, or that could not go with others, is applied on its own: its
        // failure is captured with the server's own words. The events after it make the next group. One
        // refused after waiting for a row another transaction holds has waited once already: on its own it
        // does not wait again.
        if (i < to && outcome.written < group.size()) {
            if (outcome.refused && isLockWait(outcome.code)) {
                destination_.commit();
                destination_.startTransaction(true);
                applyAlone(d, events[i]);
                destination_.commit();
            } else {
                applyAlone(d, events[i]);
            }
            ++i;
        }
    }
}

void SendLane::applyAlone(DestinationSummary& d, const ReplicationEvent& event) {
    if (apply(event) == ApplyOutcome::Refused) {
        ++d.failed;
        return;
    }
    try {
        stamp({event}, 0, 1);
    } catch (const LinkLost& lost) {
        abandonForOrigin(lost);
    }
    ++d.applied;
    observer_.eventApplied(d, event);
}

// What the destination accepted is committed before the event is stamped, and a row it refused is left out by
// the server.
ApplyOutcome SendLane::apply(const ReplicationEvent& event) {
    capture_.setCurrentEvent(event.id);
    const auto noEvent = qScopeGuard([this] { capture_.setCurrentEvent(std::nullopt); });
    if (!destination_.inTransaction())
        destination_.startTransaction();
    try {
        const ApplyOutcome outcome =
            applyEvent(ApplyTarget{originReader_, destinationRows_, event, [this](const Error& refused) {
                                       UpdateResponse response = UpdateResponse::Abort;
                                       capture_.handleError(&destinationProvider_, &destinationRows_, refused,
                                                            UpdateKind::Delete, response);
                                   }});
        destination_.commitRetaining();
        return outcome;
    } catch (...) {
        rollBack();
        throw;
    }
}

void SendLane::rollBack() {
    destinationRows_.close();
    try {
        destination_.rollback();
    } catch (const Error&) {
        // The failure that abandons the events is the one to report, not the rollback's.
    }
}

void SendLane::stamp(const std::vector<ReplicationEvent>& events, std::size_t from, std::size_t to) {
    originReader_.close();
    originReader_.clear();
    originReader_.add(stampStatement(events, from, to));
    originReader_.execSQL();
}

} // namespace envio
