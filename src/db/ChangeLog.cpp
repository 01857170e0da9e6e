/*
 * Keeps the list of pending changes next to a RowStore. Each record call changes the stored rows
 * at once and keeps what is needed both to write the change and to undo it. ChangeWriter turns the
 * list into statements, and revertAll replays it backwards to the fetched state. A delete's entry
 * owns the removed row, so its pointer stays valid until the list is cleared or reverted.
 */
#include "db/ChangeLog.h"

#include <algorithm>

namespace envio {

// Delete entries are skipped, so an edit never merges into a deletion.
Change* ChangeLog::findChange(const StagedRow* row) {
    for (auto& c : changes_)
        if (c.row == row && c.kind != Change::Kind::Delete)
            return &c;
    return nullptr;
}

bool ChangeLog::holds(const StagedRow* row) const {
    return std::any_of(changes_.begin(), changes_.end(),
                       [row](const Change& c) { return c.row == row && c.kind != Change::Kind::Delete; });
}

StagedRow* ChangeLog::recordInsert(std::size_t pos, const std::vector<Value>& values,
                                   const std::vector<bool>& assigned) {
    // The returned pointer is what identifies this row's change from now on.
    StagedRow* row = rows_.insert(pos, values);
    // Only the columns given a value (NULL included) are written; the others take the table's defaults.
    changes_.push_back(Change{Change::Kind::Insert, row, nullptr, {}, values, assigned});
    return row;
}

void ChangeLog::recordModify(StagedRow& row, const std::vector<Value>& values,
                             const std::vector<bool>& assigned) {
    // Merging: the assigned flags accumulate and the new values are replaced whole, while the old
    // values and the kind stay as first recorded. An insert edited later is still written as one
    // insert; a row edited in column 1 and then in column 2 writes both.
    if (Change* c = findChange(&row)) {
        for (std::size_t col = 0; col < values.size(); ++col)
            if (assigned[col])
                c->assigned[col] = true;
        c->newValues = values;
    } else {
        changes_.push_back(Change{Change::Kind::Modify, &row, nullptr, row.values, values, assigned});
    }
    row.values = values;
}

void ChangeLog::recordDelete(StagedRow& row) {
    // The row leaves the store first; `owned` keeps it alive, either until this scope ends or
    // inside the delete entry.
    auto owned = rows_.take(rows_.positionOf(&row));
    auto existing = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) {
        return c.row == &row && c.kind != Change::Kind::Delete;
    });
    // An inserted row never reached the table, so dropping the insert is enough, and `owned` frees
    // the row.
    if (existing != changes_.end() && existing->kind == Change::Kind::Insert) {
        changes_.erase(existing);
    } else {
        std::vector<Value> old = row.values;
        if (existing != changes_.end()) {
            // For a modified row, the delete carries the values from before the modify, so its
            // keys match the table's row and an undo restores the fetched values.
            old = existing->oldValues;
            changes_.erase(existing);
        }
        owned->values = old;
        changes_.push_back(Change{Change::Kind::Delete, &row, std::move(owned), old, {}, {}});
    }
}

void ChangeLog::revertAll() {
    for (Change& c : changes_) {
        switch (c.kind) {
        case Change::Kind::Insert: {
            const std::size_t pos = rows_.positionOf(c.row);
            // The row is taken out only when the returned position lies within the store.
            if (pos < rows_.size())
                rows_.take(pos);
            break;
        }
        case Change::Kind::Modify:
            c.row->values = c.oldValues;
            break;
        case Change::Kind::Delete:
            // Restored rows are appended; the sort below puts them back in place.
            rows_.append(std::move(c.deleted));
            break;
        }
    }
    changes_.clear();
    // Every row left was fetched or applied: back to that order.
    rows_.sortByFetchedOrder();
}

} // namespace envio
