#pragma once

#include "db/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace envio {

class StagedDataset;

// The fields that tell the rows of a staged dataset apart, used to find a row again after the rows were read
// anew or walked by somebody else.
class RowKey {
public:
    using Values = std::vector<Value>;

    explicit RowKey(std::vector<std::string> fields) : fields_(std::move(fields)) {}

    // The key of the current row; none while the dataset is closed or empty, or while a row is being edited
    // or inserted.
    std::optional<Values> current(StagedDataset& dataset) const;
    // Makes the first row with this key current, unless it is current already; false when no row has it.
    bool returnTo(StagedDataset& dataset, const Values& key) const;

private:
    std::optional<Values> at(StagedDataset& dataset, int row) const;

    std::vector<std::string> fields_;
};

} // namespace envio
