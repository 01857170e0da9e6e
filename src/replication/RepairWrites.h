#pragma once

#include "db/Rehearsal.h"
#include "db/RowBuffer.h"
#include "db/Value.h"
#include "replication/CopyPreview.h"
#include "replication/VerifiedTables.h"

#include <string>
#include <vector>

namespace envio {

class Field;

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

// Generates the writes of the keys of one table, with rows kept for the purpose from one key to the next.
class KeyWriter {
public:
    KeyWriter(const VerifiedTable& table, const CopyPreview& copy, int dialect);

    // The writes that make the destination hold the origin's rows of `key`: an insert for a key the
    // destination lacks, an update of the row it holds, and for a key several rows may share (a discount)
    // whose rows differ in number, a delete of the destination's rows and an insert of each of the origin's.
    KeyWrites writes(const RowKey& key, const std::vector<std::vector<Value>>& originRows,
                     const std::vector<std::vector<Value>>& destinationRows);

private:
    DeferredWrite insertOf(const std::vector<Value>& origin);
    std::optional<DeferredWrite> updateOf(const std::vector<Value>& origin, const std::vector<Value>& held);
    void requireValues();

    const VerifiedTable& table_;
    const CopyPreview& copy_;
    int dialect_;
    RowBuffer source_;
    RowBuffer target_;
    RowBuffer before_;
    std::vector<const Field*> inserted_; // the columns an insert lists, in the order of the row
    DeferredWrite insert_;               // an insert's text and columns, the same for every row
};

// The delete of the destination's rows of `key`, by its key columns.
KeyWrites keyDelete(const VerifiedTable& table, int dialect, const RowKey& key);

} // namespace envio
