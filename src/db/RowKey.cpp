/*
 * Reads a row's key as the values of the named fields and finds a row again by scanning the
 * dataset's rows in their current order, moving by the 1-based record number.
 */
#include "db/RowKey.h"

#include "db/StagedDataset.h"

namespace envio {

std::optional<RowKey::Values> RowKey::at(StagedDataset& dataset, int row) const {
    Values key;
    for (const std::string& name : fields_) {
        const Field* field = dataset.findField(name);
        if (!field)
            return std::nullopt;
        key.push_back(dataset.valueAt(row, field->index()));
    }
    return key;
}

std::optional<RowKey::Values> RowKey::current(StagedDataset& dataset) const {
    if (dataset.state() != DatasetState::Browse || dataset.recordCount() == 0)
        return std::nullopt;
    // recNo() is 1-based while at() takes 0-based rows.
    return at(dataset, dataset.recNo() - 1);
}

bool RowKey::returnTo(StagedDataset& dataset, const Values& key) const {
    if (dataset.state() != DatasetState::Browse)
        return false;
    if (current(dataset) == key)
        return true;
    for (int row = 0; row < dataset.recordCount(); ++row) {
        if (at(dataset, row) == key) {
            dataset.setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

} // namespace envio
