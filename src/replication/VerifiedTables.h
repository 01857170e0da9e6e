#pragma once

#include <optional>
#include <string>
#include <vector>

namespace envio {

struct ReplicationEvent;

// A replicated table as a check and a repair see it: its key columns in the order a key is reported in, the
// event type that carries its rows, and whether several rows may share a key (a discount may be made of
// several rows, and so may its lines).
struct KeyColumn {
    const char* name;
    bool number; // a whole number; otherwise a code
};
struct VerifiedTable {
    const char* name;
    std::vector<KeyColumn> keys;
    int eventType;
    bool rowsShareKey;
    bool parent; // the header of other tables' rows: an article, a future price list, a discount
};

// The six tables, in the order they are reported in.
const std::vector<VerifiedTable>& verifiedTables();
const VerifiedTable* verifiedTable(const std::string& name);

// The rows of a table that share one key: the key's values as text, in the table's key order, numbers in
// plain decimal text, codes without their trailing blanks.
using RowKey = std::vector<std::string>;

// A key as one text, for maps: its values joined by a separator no code holds.
std::string keyText(const RowKey& key);

// The table and key whose rows an event would write or delete; nothing for an event of another type.
struct EventTarget {
    const VerifiedTable* table;
    RowKey key;
};
std::optional<EventTarget> eventTarget(const ReplicationEvent& event);

// A code without its trailing blanks.
std::string withoutTrailingBlanks(std::string code);

} // namespace envio
