/*
 * Maps a queue event's type and operation letter to what its applier does, and builds the database
 * paths of a server's general and per-company databases. Article events copy only on "I"; discount
 * lines delete on "A", the other priced tables on "D"; any other type is passed over.
 */
#include "replication/EventTypes.h"

namespace envio {

EventAction actionFor(long long type, const std::string& letter) {
    switch (type) {
    case ArticleEvent:
        return letter == "I" ? EventAction::Copy : EventAction::PassOver;
    case DiscountLineEvent:
        return letter == "A" ? EventAction::Delete : EventAction::Copy;
    case ArticlePriceEvent:
    case FuturePriceListEvent:
    case FuturePriceLineEvent:
    case DiscountEvent:
        return letter == "D" ? EventAction::Delete : EventAction::Copy;
    default:
        return EventAction::PassOver;
    }
}

std::string generalLocation(const std::string& server) {
    return server + "/" + "datos" + "/" + "general.fdb";
}

std::string companyLocation(const std::string& server, const std::string& companyCode) {
    return server + "/datos/" + companyCode + "/vertano.fdb";
}

} // namespace envio
