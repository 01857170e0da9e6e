/*
 * Flattens a list of destination drift reports into the fields and rows of two grids: one row per
 * destination and table with its counts, and one row per differing key with its kind and any note.
 * Each builder pushes its values in the order of its field list, as a row's values are matched to
 * the fields by position.
 */
#include "ui/VerifyFindings.h"

#include "base/AnsiCodec.h"
#include "base/OneLine.h"

namespace envio {

namespace {

Value text(const std::string& bytes) {
    return Value::string(bytes);
}

Value number(std::size_t n) {
    return Value::integer(static_cast<long long>(n));
}

} // namespace

std::vector<FieldDef> findingsByTableFields() {
    return {
        {"CODCIA", FieldType::String, 3, false, "CodCia"},
        {"NOMBRE", FieldType::String, 60, false, "Nombre"},
        {"TABLA", FieldType::String, 31, false, "Tabla"},
        {"ORIGEN", FieldType::Integer, 0, false, "Filas origen"},
        {"DESTINO", FieldType::Integer, 0, false, "Filas destino"},
        {"FALTAN", FieldType::Integer, 0, false, "Faltan"},
        {"SOBRAN", FieldType::Integer, 0, false, "Sobran"},
        {"DIFERENTES", FieldType::Integer, 0, false, "Diferentes"},
        {"ENCAMINO", FieldType::Integer, 0, false, "En camino"},
    };
}

// A destination with no tables adds no rows here.
std::vector<std::vector<Value>> findingsByTable(const std::vector<DestinationDrift>& found) {
    std::vector<std::vector<Value>> rows;
    for (const DestinationDrift& d : found)
        for (const TableDrift& t : d.tables)
            rows.push_back({text(d.code), text(d.name), text(t.table), Value::integer(t.originRows),
                            Value::integer(t.destinationRows), number(t.missing.size()),
                            number(t.extra.size()), number(t.different.size()), number(t.inTransit.size())});
    return rows;
}

std::vector<FieldDef> findingsByKeyFields() {
    return {
        {"CODCIA", FieldType::String, 3, false, "CodCia"},
        {"TABLA", FieldType::String, 31, false, "Tabla"},
        {"SITUACION", FieldType::String, 20, false, ansi("Situación")},
        {"CLAVE", FieldType::String, 80, false, "Clave"},
        {"NOTA", FieldType::String, 2048, false, "Nota"},
    };
}

std::vector<std::vector<Value>> findingsByKey(const std::vector<DestinationDrift>& found) {
    std::vector<std::vector<Value>> rows;
    for (const DestinationDrift& d : found) {
        for (const TableDrift& t : d.tables) {
            // The kinds are read in this order, so a table's keys come grouped as missing, extra,
            // different, then in transit.
            const std::pair<const char*, const std::vector<TableKey>*> kinds[] = {
                {"Falta", &t.missing},
                {"Sobra", &t.extra},
                {"Diferente", &t.different},
                {"En camino", &t.inTransit}};
            for (const auto& [kind, keys] : kinds) {
                for (const TableKey& key : *keys) {
                    // A key with no entry in refusedInTransit gets an empty value in the note
                    // column.
                    const auto note = t.refusedInTransit.find(keyText(key));
                    rows.push_back({text(d.code), text(t.table), text(kind), text(keyCaption(key)),
                                    note == t.refusedInTransit.end() ? Value() : text(note->second)});
                }
            }
        }
    }
    return rows;
}

QString findingCaption(const DestinationDrift& d) {
    QString caption = fromAnsi(d.caption()) + QStringLiteral(": ");
    // An unchecked destination gives its error, put on one line, instead of a verdict.
    if (!d.checked)
        return caption + QStringLiteral("sin verificar: ") + fromAnsi(oneLine(d.error));
    return caption + (d.level() ? QStringLiteral("igual al origen") : QStringLiteral("diferente del origen"));
}

} // namespace envio
