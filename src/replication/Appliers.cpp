#include "replication/Appliers.h"

#include "db/Error.h"
#include "db/Query.h"
#include "db/SqlLiteral.h"
#include "db/StagedDataset.h"
#include "db/Value.h"
#include "replication/CopyRules.h"
#include "replication/EventTypes.h"
#include "replication/ReplicationEvent.h"

#include <charconv>
#include <functional>
#include <vector>

namespace envio {

namespace {

void copyByName(Query& origin, StagedDataset& dest, const std::vector<NamedCopy>& columns) {
    for (const NamedCopy& c : columns)
        copyValue(origin.fieldByName(c.name), dest.fieldByName(c.name), c.mode);
}

void copyByPosition(Query& origin, StagedDataset& dest) {
    const int n = dest.fieldCount();
    for (int i = 0; i < n; ++i) {
        Field& to = dest.field(i);
        copyValue(origin.field(i), to,
                  to.type() == FieldType::ExactDecimal ? CopyMode::Currency : CopyMode::Value);
    }
}

// A statement keyed by the event's document number: the number goes as a parameter. A document number the
// event lacks stays in the text as the empty text it reads as, so that the database refuses the statement in
// its own words, as it always has.
struct Keyed {
    std::string text;
    std::vector<Value> params;
};

void openOrigin(Query& origin, const Keyed& select) {
    origin.close();
    origin.clear();
    origin.add(select.text);
    origin.setParameters(select.params);
    origin.open();
}

// The destination's select; one that takes its values as parameters is prepared once per destination.
struct DestinationSelect {
    std::string text;
    std::vector<Value> params;
};

// The event's document number as a parameter. The origin's select reads it as a number literal first and
// fails on anything else, so only a whole number reaches a destination; NULL stands for the rest.
Value idValue(const std::string& id) {
    long long number = 0;
    const auto [end, failure] = std::from_chars(id.data(), id.data() + id.size(), number);
    return failure == std::errc() && end == id.data() + id.size() ? Value::integer(number) : Value::null();
}

void openDestination(StagedDataset& dest, const DestinationSelect& select) {
    dest.close();
    dest.setCommandText(select.text);
    dest.setCommandParameters(select.params);
    dest.open();
    if (dest.isEmpty())
        dest.insert();
    else
        dest.edit();
}

// Post, then apply with no tolerance; true when the destination refused the row.
bool postAndApply(StagedDataset& dest) {
    dest.post();
    return dest.applyUpdates(0) != 0;
}

// A delete the destination refuses (a trigger, a reference, a held row) is captured like a refused write and
// leaves the event pending; a statement the destination cannot run at all abandons the run.
bool runDelete(const ApplyTarget& t, const Keyed& statement) {
    StagedDataset& dest = t.destination;
    dest.close();
    dest.setCommandText(statement.text);
    dest.setCommandParameters(statement.params);
    try {
        dest.execute();
    } catch (const RowRefused& refused) {
        dest.close();
        if (t.deleteRefused)
            t.deleteRefused(refused);
        return true;
    }
    dest.close();
    return false;
}

// Types 101, 126, 1125 and 1126: the first origin row, copied into the first destination row or a new one.

bool copyFirstRow(const ApplyTarget& t, const Keyed& originSelect,
                  const std::function<DestinationSelect()>& destinationSelect,
                  const std::function<void()>& copyColumns) {
    openOrigin(t.origin, originSelect);
    if (t.origin.isEmpty()) {
        t.origin.close();
        return false;
    }
    openDestination(t.destination, destinationSelect());
    copyColumns();
    const bool refused = postAndApply(t.destination);
    t.destination.close();
    t.origin.close();
    return refused;
}

// Types 229 and 2291: every origin row, each into the first destination row of the event's key.
bool copyEveryRow(const ApplyTarget& t, const Keyed& originSelect,
                  const DestinationSelect& destinationSelect) {
    bool refused = false;
    t.origin.clear();
    t.origin.add(originSelect.text);
    t.origin.setParameters(originSelect.params);
    t.origin.open();
    while (!t.origin.eof()) {
        openDestination(t.destination, destinationSelect);
        copyByPosition(t.origin, t.destination);
        if (postAndApply(t.destination))
            refused = true;
        t.destination.close();
        t.origin.next();
    }
    t.origin.close();
    return refused;
}

} // namespace

namespace {

bool refusedRows(const ApplyTarget& t) {
    const ReplicationEvent& ev = t.event;
    const std::string code = sqlTextLiteral(ev.code);
    const std::string& id = ev.document;
    const EventAction action = actionFor(ev.type, ev.letter);
    if (action == EventAction::PassOver)
        return false;
    const Value document = idValue(id);
    // The statement with the document number between `before` and `after`.
    auto keyed = [&](const std::string& before, const std::string& after = {}) {
        return document.isNull() ? Keyed{before + id + after, {}} : Keyed{before + "?" + after, {document}};
    };

    switch (ev.type) {
    case ArticleEvent:
        return copyFirstRow(
            t, Keyed{"select * from articulo where arti_cod = " + code, {}},
            [&] {
                return DestinationSelect{"SELECT * FROM ARTICULO WHERE ARTI_COD = ?",
                                         {Value::string(ev.code)}};
            },
            [&] { copyByName(t.origin, t.destination, namedCopies("ARTICULO")); });
    case ArticlePriceEvent:
        if (action == EventAction::Delete)
            return runDelete(
                t, keyed("DELETE from PRECIOS_ARTICULO where arti_cod = " + code + " and lipr_cod = "));
        return copyFirstRow(
            t, keyed("select * from PRECIOS_ARTICULO where arti_cod = " + code + " and lipr_cod = "),
            [&] {
                return DestinationSelect{"SELECT * from PRECIOS_ARTICULO where arti_cod = ? AND LIPR_COD = ?",
                                         {Value::string(ev.code), t.origin.field(0).AsVariant()}};
            },
            [&] { copyByName(t.origin, t.destination, namedCopies("PRECIOS_ARTICULO")); });
    case FuturePriceListEvent:
        if (action == EventAction::Delete)
            return runDelete(t, keyed("DELETE from PRECIOS_FUTUROS where PRFU_ID = "));
        return copyFirstRow(
            t, keyed("select * from PRECIOS_FUTUROS where PRFU_ID = "),
            [&] {
                return DestinationSelect{"SELECT * from PRECIOS_FUTUROS where PRFU_ID = ?", {document}};
            },
            [&] { copyByPosition(t.origin, t.destination); });
    case FuturePriceLineEvent:
        if (action == EventAction::Delete)
            return runDelete(t, keyed("DELETE from PRECIOS_FUTUROS_ARTICULOS where arti_cod = " + code +
                                      " and prfu_id = "));
        return copyFirstRow(
            t, keyed("select * from PRECIOS_FUTUROS_ARTICULOS where arti_cod = " + code + " and prfu_id = "),
            [&] {
                return DestinationSelect{
                    "SELECT * from PRECIOS_FUTUROS_ARTICULOS where arti_cod = ? AND PRFU_ID = ?",
                    {Value::string(ev.code), document}};
            },
            [&] { copyByPosition(t.origin, t.destination); });
    case DiscountEvent:
        if (action == EventAction::Delete)
            return runDelete(t, keyed("DELETE from DESCUENTOS_PRECIOS where DCTP_ID = "));
        return copyEveryRow(t, keyed("select * from DESCUENTOS_PRECIOS where DCTP_ID = "),
                            {"SELECT * from DESCUENTOS_PRECIOS where DCTP_ID = ?", {document}});
    case DiscountLineEvent:
        if (action == EventAction::Delete)
            return runDelete(
                t, keyed("DELETE from DESCUENTOS_PRECIOS_DET where DCTP_ID = ", " AND ARTI_COD = " + code));
        return copyEveryRow(
            t, keyed("select * from DESCUENTOS_PRECIOS_DET where DCTP_ID = ", " AND ARTI_COD = " + code),
            {"SELECT * from DESCUENTOS_PRECIOS_DET where DCTP_ID = ? AND ARTI_COD = ?",
             {document, Value::string(ev.code)}});
    default:
        return false;
    }
}

} // namespace

ApplyOutcome applyEvent(const ApplyTarget& t) {
    return refusedRows(t) ? ApplyOutcome::Refused : ApplyOutcome::Applied;
}

const std::vector<std::string>& appliedTables() {
    static const std::vector<std::string> tables{"ARTICULO",           "PRECIOS_ARTICULO",
                                                 "PRECIOS_FUTUROS",    "PRECIOS_FUTUROS_ARTICULOS",
                                                 "DESCUENTOS_PRECIOS", "DESCUENTOS_PRECIOS_DET"};
    return tables;
}

} // namespace envio
