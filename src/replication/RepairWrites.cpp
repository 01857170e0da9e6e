/*
 * Builds, for one key of a table, the deferred statements that make the destination's rows match
 * the origin's. KeyWriter reuses three row buffers from key to key. The origin row goes into
 * source_ and the CopyPreview copies it into target_, which is cleared for an insert and loaded
 * with the held row for an update. The required check then runs, and the parameters are read from
 * the fields in inserted_. A copy or required-value Error becomes the key's refusal with no
 * writes, while a lost link goes on up. keyDelete deletes by key columns, either alone or ahead of
 * a replacement's inserts.
 */
#include "replication/RepairWrites.h"

#include "base/AnsiCodec.h"
#include "db/Error.h"
#include "db/WriteBack.h"
#include "replication/KeyedRows.h"

#include <optional>

namespace envio {

// The insert's text is generated once from default values and only the text is kept; each row's
// insert copies insert_ and fills in its own params.
KeyWriter::KeyWriter(const VerifiedTable& table, const CopyPreview& copy, int dialect)
    : table_(table), copy_(copy), dialect_(dialect), source_("Qcopiades", copy.originColumns()),
      target_("CDestino", copy.destinationColumns()), before_("CDestino", copy.destinationColumns()) {
    // An insert lists the copied columns that take a value, in the order of the row's fields.
    std::vector<bool> copied(target_.size(), false);
    // A copied column with a negative destination has no destination column and marks nothing.
    for (const CopiedColumn& c : copy.copied())
        if (c.destination >= 0)
            copied[static_cast<std::size_t>(c.destination)] = true;
    for (std::size_t i = 0; i < target_.size(); ++i) {
        // A column is listed only when the copy fills it and it is writable, so a copied read-only
        // column is left out of both inserts and updates.
        if (!copied[i] || target_.field(i).readOnly())
            continue;
        inserted_.push_back(&target_.field(i));
        insert_.columns.push_back(target_.field(i).name());
        insert_.blobs.push_back(isBlobType(target_.field(i).type()));
    }
    insert_.table = table.name;
    insert_.text =
        writeback::insert(table.name, dialect, inserted_, std::vector<Value>(inserted_.size())).text;
}

// Post's required check: a column that must have a value and has none.
void KeyWriter::requireValues() {
    // Runs after the copy, on target_; a required column that is read-only passes even when null.
    for (std::size_t i = 0; i < target_.size(); ++i) {
        const Field& f = target_.field(i);
        if (f.required() && !f.readOnly() && f.isNull())
            throw Error("Field '" + f.displayName() + "' must have a value");
    }
}

DeferredWrite KeyWriter::insertOf(const std::vector<Value>& origin) {
    source_.assign(origin);
    // Cleared so that nothing of the previous key's row is left in the buffer.
    target_.clear();
    copy_.copy(source_, target_);
    requireValues();
    DeferredWrite w = insert_;
    w.params.reserve(inserted_.size());
    for (const Field* f : inserted_)
        w.params.push_back(f->value());
    return w;
}

std::optional<DeferredWrite> KeyWriter::updateOf(const std::vector<Value>& origin,
                                                 const std::vector<Value>& held) {
    source_.assign(origin);
    // target_ starts as the held row so the columns the copy does not touch keep the destination's
    // values; before_ keeps the row unchanged for the WHERE.
    target_.assign(held);
    before_.assign(held);
    copy_.copy(source_, target_);
    requireValues();
    std::vector<const Field*> keys;
    std::vector<Value> oldValues;
    for (std::size_t i = 0; i < before_.size(); ++i) {
        // The key values come from before_, so the update finds the row as the destination holds
        // it even when the copy changes a key column.
        if (writeback::identifiesRow(before_.field(i))) {
            keys.push_back(&before_.field(i));
            oldValues.push_back(before_.field(i).value());
        }
    }
    std::vector<Value> values;
    for (const Field* f : inserted_)
        values.push_back(f->value());
    const auto statement = writeback::update(table_.name, dialect_, inserted_, values, keys, oldValues);
    // With no statement from writeback::update the key gets no write, and its action stays
    // "actualizar".
    if (!statement)
        return std::nullopt;
    // The columns describe the params: the set columns first, then each key column whose old value
    // is not null.
    DeferredWrite w{statement->text, statement->params, table_.name, insert_.columns, insert_.blobs, true};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (oldValues[k].isNull())
            continue;
        w.columns.push_back(keys[k]->name());
        w.blobs.push_back(false);
    }
    return w;
}

KeyWrites KeyWriter::writes(const RowKey& key, const std::vector<std::vector<Value>>& originRows,
                            const std::vector<std::vector<Value>>& destinationRows) {
    KeyWrites out{&table_, key, "insertar", {}, {}};
    // With no origin rows there is nothing to write and the key keeps no writes.
    if (originRows.empty())
        return out;
    try {
        if (destinationRows.empty()) {
            // The appliers copy the origin's first row of a key that has one.
            for (std::size_t r = 0; r < originRows.size() && (r == 0 || table_.rowsShareKey); ++r)
                out.writes.push_back(insertOf(originRows[r]));
        } else if (!table_.rowsShareKey || (originRows.size() == 1 && destinationRows.size() == 1)) {
            // Example: rowsShareKey with 2 origin rows and 1 held row skips this branch and is
            // replaced, as 1 delete followed by 2 inserts.
            out.action = "actualizar";
            if (auto w = updateOf(originRows.front(), destinationRows.front()))
                out.writes.push_back(std::move(*w));
        } else {
            // The delete comes first in writes, so the inserts run after it.
            out = keyDelete(table_, dialect_, key);
            out.action = "reemplazar";
            for (const auto& row : originRows)
                out.writes.push_back(insertOf(row));
        }
    } catch (const LinkLost&) {
        // Caught ahead of Error and rethrown, so a lost link ends the work instead of becoming
        // this key's refusal.
        throw;
    } catch (const Error& failure) {
        // Writes made before the failure are dropped: a key is either written whole or refused.
        out.writes.clear();
        out.refusal = failure.message();
    }
    return out;
}

KeyWrites keyDelete(const VerifiedTable& table, int dialect, const RowKey& key) {
    KeyWrites out{&table, key, "borrar", {}, {}};
    DeferredWrite w;
    w.table = table.name;
    w.text = "DELETE FROM " + writeback::quoteName(table.name, dialect, true) + " WHERE ";
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        // With keys A and B this gives "DELETE FROM T WHERE A = ? AND B = ?", with one param per
        // key column.
        w.text += (i ? " AND " : "") + writeback::quoteName(table.keys[i].name, dialect, false) + " = ?";
        w.columns.push_back(table.keys[i].name);
        w.blobs.push_back(false);
    }
    // When the key's values cannot be made params the key is refused and carries no write.
    if (!keyParameters(table, key, w.params)) {
        out.refusal = ansi("la clave no es válida");
        return out;
    }
    out.writes.push_back(std::move(w));
    return out;
}

} // namespace envio
