#pragma once

#include "access/LoginState.h"
#include "db/Connection.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "db/StagedDataset.h"
#include "replication/ErrorCapture.h"
#include "replication/Journal.h"

#include <string>
#include <vector>

namespace envio {

// The database objects of the operator's main window, without the window: the three connections that live as
// long as the process, the queries and staged datasets over them, and the login state. Each object carries
// its runtime name ("DBEnvio", "Creplicac", ...), which is what failures and traces name. The error capture
// is bound to the destination list as soon as it exists; a send run works on attachments of its own.
class ReplicationSession {
public:
    ReplicationSession();
    ~ReplicationSession();
    ReplicationSession(const ReplicationSession&) = delete;
    ReplicationSession& operator=(const ReplicationSession&) = delete;

    Connection& origin() { return originDb_; }           // the origin company database
    Connection& destination() { return destinationDb_; } // the destination being sent to
    Connection& general() { return generalDb_; }         // the general database of the login

    StagedDataset& destinationList() { return destinationList_; }
    StagedDataset& companies() { return companies_; }

    // Origin queries the pending-events list reads and deletes through, with providers of its own.
    Query& pendingQuery() { return pendingQuery_; }
    Query& typeNamesQuery() { return typeNamesQuery_; }
    Query& pendingDeleteQuery() { return pendingDeleteQuery_; }

    ErrorCapture& errorCapture() { return errorCapture_; }

    LoginState& loginState() { return loginState_; }

    // Whether a send run is in progress: nothing may change the origin connection or the destination list
    // under it.
    bool sendInProgress() const { return sendInProgress_; }
    void setSendInProgress(bool on) { sendInProgress_ = on; }

private:
    Connection originDb_;
    Connection destinationDb_;
    Connection generalDb_;

    Query errorNote_;

    Query destinationListQuery_;
    Provider destinationListProvider_;
    StagedDataset destinationList_;

    Query companiesQuery_;
    Provider companiesProvider_;
    StagedDataset companies_;

    Query pendingQuery_;
    Query typeNamesQuery_;
    Query pendingDeleteQuery_;

    DirectJournal journal_;
    ErrorCapture errorCapture_;
    LoginState loginState_;
    bool sendInProgress_ = false;
};

} // namespace envio
