/*
 * Holds the fixed list of tables that a check or repair compares, looks them up by name or by
 * event type, and derives from an event the key of the rows it touches. For use in maps, a key is
 * flattened to one text by joining its values with a unit separator.
 */
#include "replication/VerifiedTables.h"

#include "replication/EventTypes.h"
#include "replication/ReplicationEvent.h"

#include <algorithm>

namespace envio {

const std::vector<VerifiedTable>& verifiedTables() {
    // Built once on the first call; the pointers that verifiedTable and eventTarget return into it
    // stay valid for the rest of the program.
    static const std::vector<VerifiedTable> tables{
        {"ARTICULO", {{"ARTI_COD", false}}, ArticleEvent, false, true},
        {"PRECIOS_ARTICULO", {{"LIPR_COD", true}, {"ARTI_COD", false}}, ArticlePriceEvent, false, false},
        {"PRECIOS_FUTUROS", {{"PRFU_ID", true}}, FuturePriceListEvent, false, true},
        {"PRECIOS_FUTUROS_ARTICULOS",
         {{"PRFU_ID", true}, {"ARTI_COD", false}},
         FuturePriceLineEvent,
         false,
         false},
        {"DESCUENTOS_PRECIOS", {{"DCTP_ID", true}}, DiscountEvent, true, true},
        {"DESCUENTOS_PRECIOS_DET", {{"DCTP_ID", true}, {"ARTI_COD", false}}, DiscountLineEvent, true, false},
    };
    return tables;
}

const VerifiedTable* verifiedTable(const std::string& name) {
    for (const VerifiedTable& t : verifiedTables())
        if (name == t.name)
            return &t;
    return nullptr;
}

std::string keyText(const RowKey& key) {
    std::string text;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // The 0x1F separator keeps keys apart that plain concatenation would merge: {"3","A1"} and
        // {"3A","1"} give different texts.
        if (i > 0)
            text += '\x1f';
        text += key[i];
    }
    return text;
}

std::string withoutTrailingBlanks(std::string code) {
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    return code;
}

std::optional<EventTarget> eventTarget(const ReplicationEvent& event) {
    const auto& tables = verifiedTables();
    const auto table = std::find_if(tables.begin(), tables.end(),
                                    [&](const VerifiedTable& t) { return t.eventType == event.type; });
    if (table == tables.end())
        return std::nullopt;
    // Trailing blanks are dropped so the key matches the RowKey form, where codes have no trailing
    // blanks.
    const std::string code = withoutTrailingBlanks(event.code);
    // An article's key is its code alone, and a future price list's or a discount's is the
    // document. Line tables take the document and then the code, following their key order.
    switch (event.type) {
    case ArticleEvent:
        return EventTarget{&*table, {code}};
    case FuturePriceListEvent:
    case DiscountEvent:
        return EventTarget{&*table, {event.document}};
    default:
        return EventTarget{&*table, {event.document, code}};
    }
}

} // namespace envio
