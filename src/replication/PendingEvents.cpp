/*
 * Lists, refreshes and deletes the events shown in the pending list, through three providers that
 * feed three staged datasets. The constructor attaches a lookup that shows each event's short type
 * name by matching RPEV_TIPO against TIDO_COD in the type names. open binds the session's error
 * capture to all six objects and gives the list its query. deleteCurrent and refresh then act on
 * the rows that query read.
 */
#include "replication/PendingEvents.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/RowKey.h"
#include "replication/EventFields.h"
#include "replication/ReplicationSession.h"

namespace envio {

PendingEvents::PendingEvents(ReplicationSession& session)
    : session_(session), listProvider_("PErorresenv", session.pendingQuery(), true),
      typeNamesProvider_("PTipodoc", session.typeNamesQuery(), false),
      deleteProvider_("PBorrar", session.pendingDeleteQuery(), true),
      typeNames_("CTipodoc", typeNamesProvider_), list_("CErroresenv", listProvider_, pendingEventFields()),
      deleteCarrier_("CBorrar", deleteProvider_) {
    list_.addLookup(
        LookupDef{"NomTipo", 10, "Tipo doc", "RPEV_TIPO", &typeNames_, "TIDO_COD", "TIDO_NOMCORTO"});
}

void PendingEvents::open() {
    session_.errorCapture().bind({&listProvider_, &typeNamesProvider_, &deleteProvider_},
                                 {&list_, &typeNames_, &deleteCarrier_});
    // The list is closed before its command text is replaced, then reopened with the new text.
    list_.close();
    list_.setCommandText("select * from replica_eventos r WHERE ((rpev_tipo = 126) or (rpev_tipo = 1125) or "
                         "(rpev_tipo = 1126) or (rpev_tipo = 229) or (rpev_tipo = 2291)) and R.rpev_fecrep "
                         "IS NULL order by rpev_id");
    list_.open();
}

bool PendingEvents::deleteCurrent(const std::function<bool(const std::string& code)>& confirm) {
    // A closed list and an empty list both give an empty id, so `confirm` is never asked in either
    // case.
    const std::string id = list_.isOpen() ? list_.fieldByName("RPEV_ID").AsString() : std::string();
    if (id.empty())
        return false;
    const std::string code = list_.fieldByName("RPEV_CODIGO").AsString();
    if (!confirm(code))
        return false;
    deleteCarrier_.close();
    deleteCarrier_.setCommandText("DELETE FROM REPLICA_EVENTOS WHERE RPEV_ID = " + id);
    deleteCarrier_.execute();
    // This is a plain refresh with no RowKey, so the list keeps its ordinal position rather than
    // looking up an event.
    list_.refresh();
    return true;
}

void PendingEvents::refresh() {
    const RowKey byId({"RPEV_ID"});
    // The list is empty here when no row is current, and then no row is sought after the refresh.
    const std::optional<RowKey::Values> current = byId.current(list_);
    list_.refresh();
    if (current)
        byId.returnTo(list_, *current);
}

} // namespace envio
