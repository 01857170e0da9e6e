/*
 * Builds the session's connections, queries, providers and staged datasets in the order the
 * members are declared, each query on the connection it reads. Then it gives each query its SQL
 * and binds the error capture to the destination list's provider and dataset.
 */
#include "replication/ReplicationSession.h"

#include "replication/EventFields.h"

namespace envio {

// Initializers run in declaration order, so each connection exists before its queries, and
// journal_ before errorCapture_.
ReplicationSession::ReplicationSession()
    : originDb_("DBEnvio", storedOriginParameters()), destinationDb_("DBCia", storedDestinationParameters()),
      generalDb_("DbGeneraldes", storedGeneralParameters(), Connection::ErrorStyle::General),
      errorNote_("QNotaError", originDb_), destinationListQuery_("TReplicac", originDb_),
      destinationListProvider_("PReplicaconta", destinationListQuery_, false),
      destinationList_("Creplicac", destinationListProvider_, destinationListFields()),
      companiesQuery_("QCompaniades", generalDb_), companiesProvider_("PCompaniades", companiesQuery_, false),
      companies_("TCompaniades", companiesProvider_), pendingQuery_("QErroresenv", originDb_),
      typeNamesQuery_("TTipodoc", originDb_), pendingDeleteQuery_("QBorraori", originDb_),
      errorCapture_(errorNote_, journal_) {
    destinationListQuery_.add("SELECT * FROM REPLICA_PRECIOS");
    companiesQuery_.add("select * from COMPANIA");
    pendingQuery_.add("select * from replica_eventos r WHERE R.rpev_fecrep IS NULL and r.rpev_error is null "
                      "order by rpev_id");
    typeNamesQuery_.add(" select * from TIPO_DOCUMENTO");
    // Bound after the queries have their text, so failures in the destination list are captured
    // from the first one on.
    errorCapture_.bind({&destinationListProvider_}, {&destinationList_});
}

ReplicationSession::~ReplicationSession() = default;

} // namespace envio
