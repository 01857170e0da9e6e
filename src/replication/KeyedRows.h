#pragma once

#include "db/Column.h"
#include "db/Value.h"
#include "replication/VerifiedTables.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace envio {

class Connection;

// Rows of a replicated table, all their columns as the connection describes them, by the text of their key.
struct TableRows {
    std::vector<Column> columns;
    std::map<std::string, std::vector<std::vector<Value>>> byKey;
};

// The key of a row: codes without their trailing blanks, whole numbers in decimal.
RowKey rowKey(const VerifiedTable& table, const std::vector<Column>& columns, const std::vector<Value>& row);

// The key's values as the parameters of "<key column> = ?" conditions; false when a number is not one.
bool keyParameters(const VerifiedTable& table, const RowKey& key, std::vector<Value>& params);

// Reads the rows of these keys, a few hundred keys per statement. Rows whose key is not among them (the
// server compares codes as it compares them) are left out.
TableRows readKeyedRows(Connection& connection, const VerifiedTable& table, const std::vector<RowKey>& keys);

// Reads the whole table in the order of its key, one row after another, and hands the rows of each key
// that `wanted` holds to `take` together with the table's columns. For a large part of a table, one pass
// instead of many keyed reads.
void streamKeyedRows(Connection& connection, const VerifiedTable& table,
                     const std::function<bool(const std::string& keyText)>& wanted,
                     const std::function<void(const std::vector<Column>&, const RowKey&,
                                              std::vector<std::vector<Value>>&&)>& take);

} // namespace envio
