#pragma once

#include <QString>
#include <string>
#include <vector>

namespace envio {

struct ReplicationEvent;

// How a destination's link fared in a send run.
enum class DestinationLink {
    Connected,   // attached, and the link held to the end
    Unreachable, // could not be attached (no server, no database, credentials refused)
    Silent,      // its server stayed silent past the bound, while attaching or later
    Lost,        // the link went away in the middle of the run
};

// What a send run reports about one destination.
struct DestinationSummary {
    std::string code;
    std::string name;
    std::string location;
    bool connected = false; // attached when the destination was started
    DestinationLink link = DestinationLink::Connected;
    int read = 0;          // pending events read
    int applied = 0;       // applied and stamped
    int failed = 0;        // left pending with a failure noted on them
    std::string lastError; // the text of the last failure met while it was sent, empty when none
    int position = 0;      // where it stands in the destination list, from 0
    bool unsaved = false;  // added or changed in the list's editor and not saved: sent to all the same
};

// The progress caption for the destinations `names` (one name, or several joined by commas).
inline QString transmittingCaption(const QString& names) {
    return QStringLiteral("Transmitiendo informaci\u00f3n de ") + names;
}

// What a send run tells as it goes. The run calls it from the threads that serve the destinations, several
// at once: an implementation must be safe for that. A call may block its destination's thread (a box the
// operator must answer pauses only that destination); the others go on. Texts are code-page bytes.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The destination's database is about to be tried.
    virtual void destinationConnecting(const DestinationSummary&) {}
    // The destination's database was tried: `connected` and `link` tell how it went.
    virtual void destinationStarted(const DestinationSummary&) {}
    // The pending events of a connected destination were read (`read`).
    virtual void eventsRead(const DestinationSummary&) {}
    // An event is about to be applied; `summary` is the event's short text.
    virtual void eventStarted(const DestinationSummary&, const std::string& /*summary*/) {}
    virtual void eventApplied(const DestinationSummary&, const ReplicationEvent&) {}
    // The destination refused the event (or a row could not be put in place): `message` is the failure as
    // journaled and noted on the event, `boxText` what the operator is shown of it.
    virtual void eventRefused(const DestinationSummary&, const std::string& /*message*/,
                              const std::string& /*boxText*/) {}
    // The destination was given up for this run: it could not be reached, its server was silent or its link
    // was lost (`link`); `lastError` says why. Its remaining events stay pending.
    virtual void destinationGivenUp(const DestinationSummary&) {}
    // The destination is done (also after it was given up).
    virtual void destinationDone(const DestinationSummary&) {}
    // A journal line was written while the installation directory is not stored.
    virtual void journalDirectoryMissing() {}
};

} // namespace envio
