#pragma once

#include "db/Column.h"
#include "db/Value.h"
#include "replication/CopyRules.h"

#include <string>
#include <vector>

namespace envio {

class RowBuffer;

// What the appliers' copy makes of an origin row in a destination row, worked out in memory with the fields
// and conversions the appliers use: the destination row a copy would leave, and whether a destination row
// already holds it.
class CopyPreview {
public:
    CopyPreview(const std::string& table, std::vector<Column> origin, std::vector<Column> destination);

    // The destination row after the copy of `originRow` into `destinationRow` (nullptr: a new row, every
    // column NULL before the copy). Raises the copy's failure (a value the destination field cannot take, a
    // column one side lacks) as the appliers would meet it.
    std::vector<Value> copy(const std::vector<Value>& originRow,
                            const std::vector<Value>* destinationRow) const;
    // The same into rows kept for the purpose (described as originColumns() and destinationColumns()):
    // `source` holds the origin's row, `target` the destination's before and after.
    void copy(RowBuffer& source, RowBuffer& target) const;

    // Whether two destination rows hold the same in the copied columns: texts without their trailing blanks,
    // NULL and the empty text alike in texts and BLOBs, numbers by value.
    bool same(const std::vector<Value>& a, const std::vector<Value>& b) const;
    // The copied columns of a destination row in a form that is equal exactly when same() holds.
    std::string normalForm(const std::vector<Value>& row) const;

    const std::vector<Column>& originColumns() const { return origin_; }
    const std::vector<Column>& destinationColumns() const { return destination_; }
    const std::vector<CopiedColumn>& copied() const { return copied_; }

private:
    std::string table_;
    std::vector<Column> origin_;
    std::vector<Column> destination_;
    std::vector<CopiedColumn> copied_;
};

} // namespace envio
