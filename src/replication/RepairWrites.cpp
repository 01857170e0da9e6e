#include "replication/RepairWrites.h"

#include "base/AnsiCodec.h"
#include "db/Error.h"
#include "db/RowBuffer.h"
#include "db/WriteBack.h"
#include "replication/KeyedRows.h"

#include <algorithm>
#include <optional>

namespace envio {

namespace {

// A write kept with the table and the column of each parameter, as the connection keeps a held write.
DeferredWrite rowWrite(const std::string& table, const writeback::Statement& s,
                       const std::vector<const Field*>& assigned, const std::vector<const Field*>& keys,
                       const std::vector<Value>& oldValues, bool exactlyOneRow) {
    DeferredWrite w{s.text, s.params, table, {}, {}, exactlyOneRow};
    for (const Field* f : assigned) {
        w.columns.push_back(f->name());
        w.blobs.push_back(isBlobType(f->type()));
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (oldValues[k].isNull())
            continue;
        w.columns.push_back(keys[k]->name());
        w.blobs.push_back(false);
    }
    return w;
}

// Post's required check: a column that must have a value and has none.
void requireValues(RowBuffer& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        const Field& f = row.field(i);
        if (f.required() && !f.readOnly() && f.isNull())
            throw Error("Field '" + f.displayName() + "' must have a value");
    }
}

// The insert of the row the copy makes of `origin`.
DeferredWrite insertOf(const VerifiedTable& table, const CopyPreview& copy, int dialect,
                       const std::vector<Value>& origin) {
    RowBuffer row("CDestino", copy.destinationColumns(), copy.copy(origin, nullptr));
    requireValues(row);
    std::vector<const Field*> assigned;
    std::vector<Value> values;
    for (const CopiedColumn& c : copy.copied()) {
        const Field& f = row.field(static_cast<std::size_t>(c.destination));
        if (f.readOnly())
            continue;
        assigned.push_back(&f);
        values.push_back(f.value());
    }
    // In the order of the row's fields, as the write-back lists them.
    std::vector<std::size_t> order(assigned.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return assigned[a]->index() < assigned[b]->index(); });
    std::vector<const Field*> fields;
    std::vector<Value> ordered;
    for (std::size_t i : order) {
        fields.push_back(assigned[i]);
        ordered.push_back(values[i]);
    }
    return rowWrite(table.name, writeback::insert(table.name, dialect, fields, ordered), fields, {}, {},
                    false);
}

// The update of the destination's row `held` with what the copy makes of `origin`.
std::optional<DeferredWrite> updateOf(const VerifiedTable& table, const CopyPreview& copy, int dialect,
                                      const std::vector<Value>& origin, const std::vector<Value>& held) {
    RowBuffer before("CDestino", copy.destinationColumns(), held);
    RowBuffer row("CDestino", copy.destinationColumns(), copy.copy(origin, &held));
    requireValues(row);
    std::vector<const Field*> assigned;
    std::vector<Value> values;
    std::vector<bool> taken(row.size(), false);
    for (const CopiedColumn& c : copy.copied())
        taken[static_cast<std::size_t>(c.destination)] = true;
    std::vector<const Field*> keys;
    std::vector<Value> oldValues;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const Field& f = row.field(i);
        if (taken[i] && !f.readOnly()) {
            assigned.push_back(&f);
            values.push_back(f.value());
        }
        if (writeback::identifiesRow(before.field(i))) {
            keys.push_back(&before.field(i));
            oldValues.push_back(before.field(i).value());
        }
    }
    const auto statement = writeback::update(table.name, dialect, assigned, values, keys, oldValues);
    if (!statement)
        return std::nullopt;
    return rowWrite(table.name, *statement, assigned, keys, oldValues, true);
}

} // namespace

KeyWrites keyDelete(const VerifiedTable& table, int dialect, const RowKey& key) {
    KeyWrites out{&table, key, "borrar", {}, {}};
    DeferredWrite w;
    w.table = table.name;
    w.text = "DELETE FROM " + writeback::quoteName(table.name, dialect, true) + " WHERE ";
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        w.text += (i ? " AND " : "") + writeback::quoteName(table.keys[i].name, dialect, false) + " = ?";
        w.columns.push_back(table.keys[i].name);
        w.blobs.push_back(false);
    }
    if (!keyParameters(table, key, w.params)) {
        out.refusal = ansi("la clave no es válida");
        return out;
    }
    out.writes.push_back(std::move(w));
    return out;
}

KeyWrites keyWrites(const VerifiedTable& table, const CopyPreview& copy, int dialect, const RowKey& key,
                    const std::vector<std::vector<Value>>& originRows,
                    const std::vector<std::vector<Value>>& destinationRows) {
    KeyWrites out{&table, key, "insertar", {}, {}};
    if (originRows.empty())
        return out;
    try {
        if (destinationRows.empty()) {
            for (const auto& row : originRows)
                out.writes.push_back(insertOf(table, copy, dialect, row));
            if (!table.rowsShareKey)
                out.writes.resize(1); // the appliers copy the origin's first row
        } else if (!table.rowsShareKey || (originRows.size() == 1 && destinationRows.size() == 1)) {
            out.action = "actualizar";
            if (auto w = updateOf(table, copy, dialect, originRows.front(), destinationRows.front()))
                out.writes.push_back(std::move(*w));
        } else {
            out = keyDelete(table, dialect, key);
            out.action = "reemplazar";
            for (const auto& row : originRows)
                out.writes.push_back(insertOf(table, copy, dialect, row));
        }
    } catch (const LinkLost&) {
        throw;
    } catch (const Error& failure) {
        out.writes.clear();
        out.refusal = failure.message();
    }
    return out;
}

} // namespace envio
