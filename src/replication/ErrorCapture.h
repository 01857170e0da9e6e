#pragma once

#include "db/Provider.h"
#include "db/StagedDataset.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace envio {

class JournalWriter;
class Query;

// A failure the capture took: the message as journaled and noted, and the text the operator is shown.
struct CapturedFailure {
    std::string message;
    std::string boxText;
};

// Captures the failures of writes through staged datasets instead of leaving them to the application-wide
// handler: a line in the error journal, the message in RPEV_ERROR of the event being applied, then the
// failure handed to whoever tells the operator (the beep and the error box). A failure while a row is put
// into a staged dataset then ends the running action silently; a row the database refuses while changes are
// applied is reported by the apply's count.
class ErrorCapture {
public:
    using Listener = std::function<void(const CapturedFailure&)>;

    // The note statement runs through `note`, a query of the capture's own on the origin connection; the
    // journal lines go to `journal` (not owned).
    ErrorCapture(Query& note, JournalWriter& journal);

    // Who tells the operator; nobody until one is set.
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Binds the capture to these providers (update errors) and staged datasets (edit, post and delete
    // errors). Binding again replaces the same handlers.
    void bind(const std::vector<Provider*>& providers, const std::vector<StagedDataset*>& datasets);

    // The event a send run is applying; a failure meanwhile is noted on it. None outside a run's apply.
    void setCurrentEvent(std::optional<long long> id) { currentEvent_ = id; }
    std::optional<long long> currentEvent() const { return currentEvent_; }

    // While rehearsing, a failure is not captured: NotRehearsed is raised instead, and the failure is met
    // again, for real, when the event is applied on its own.
    void setRehearsing(bool on) { rehearsing_ = on; }

    // The update-error handler of the providers, and the common capture.
    void handleError(Provider* sender, StagedDataset* rows, const Error& failure, UpdateKind kind,
                     UpdateResponse& response);
    // The edit-, post- and delete-error handler of the staged datasets: a silent abort follows.
    void handleClientError(StagedDataset& dataset, const Error& failure, DataAction& action);

private:
    Query& note_;
    JournalWriter& journal_;
    Listener listener_;
    std::optional<long long> currentEvent_;
    bool rehearsing_ = false;
};

} // namespace envio
