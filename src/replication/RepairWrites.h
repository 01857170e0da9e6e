#pragma once

#include "db/Rehearsal.h"
#include "db/Value.h"
#include "replication/CopyPreview.h"
#include "replication/VerifiedTables.h"

#include <string>
#include <vector>

namespace envio {

// The writes that bring one key of a table level at the destination, generated as the appliers' write-back
// generates them: the same column rules, the same statements.
struct KeyWrites {
    const VerifiedTable* table = nullptr;
    RowKey key;
    const char* action = ""; // what the audit line says: "insertar", "actualizar", "reemplazar", "borrar"
    std::vector<DeferredWrite> writes;
    // Why the key cannot be written (the copy's or the required check's failure, as the appliers would meet
    // it); empty when it can.
    std::string refusal;
};

// The writes that make the destination hold the origin's rows of `key`: an insert for a key the destination
// lacks, an update of the row it holds, and for a key several rows may share (a discount) whose rows differ
// in number, a delete of the destination's rows followed by an insert of each of the origin's.
KeyWrites keyWrites(const VerifiedTable& table, const CopyPreview& copy, int dialect, const RowKey& key,
                    const std::vector<std::vector<Value>>& originRows,
                    const std::vector<std::vector<Value>>& destinationRows);

// The delete of the destination's rows of `key`, by its key columns.
KeyWrites keyDelete(const VerifiedTable& table, int dialect, const RowKey& key);

} // namespace envio
