/*
 * Reads rows of a verified table from a connection and groups them by the text of their key.
 * rowKey turns a row's key columns into text. keyParameters turns that text back into values bound
 * to "<key column> = ?" conditions, in the same order as condition() lists the columns.
 * readKeyedRows joins many such conditions with OR in each SELECT and keeps only the rows whose
 * key text was asked for. streamKeyedRows reads the whole table ordered by key and hands each run
 * of rows sharing a key to a callback.
 */
#include "replication/KeyedRows.h"

#include "db/Connection.h"
#include "db/ParameterList.h"
#include "db/Query.h"
#include "db/WriteBack.h"

#include <charconv>

namespace envio {

namespace {

// Caps the bound parameters in one statement; readKeyedRows divides it by the number of key
// columns to get keys per statement.
constexpr std::size_t kParametersPerStatement = 400;

// Column names are compared ignoring case; -1 when no column has the name.
int columnNamed(const std::vector<Column>& columns, const char* name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoreCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// A value of any other kind, or a decimal with a scale other than 0, gives empty text. For
// example, a decimal with scale 0 and 42 units gives "42".
std::string valueKeyText(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::String:
        return withoutTrailingBlanks(v.asString());
    case Value::Kind::Integer:
        return std::to_string(v.asInteger());
    case Value::Kind::Decimal:
        if (v.asDecimal().scale == 0)
            return std::to_string(v.asDecimal().units);
        break;
    default:
        break;
    }
    return {};
}

std::string name(const Connection& connection, const std::string& n, bool table) {
    return writeback::quoteName(n, connection.dialect(), table);
}

// For key columns a and b this gives "(a = ? AND b = ?)", the order in which keyParameters appends
// the values.
std::string condition(const Connection& connection, const VerifiedTable& table) {
    std::string text;
    for (const KeyColumn& k : table.keys)
        text += (text.empty() ? "" : " AND ") + name(connection, k.name, false) + " = ?";
    return "(" + text + ")";
}

} // namespace

// A key column that is absent, or beyond the row's end, contributes empty text, so the key always
// has one entry per key column.
RowKey rowKey(const VerifiedTable& table, const std::vector<Column>& columns, const std::vector<Value>& row) {
    RowKey key;
    for (const KeyColumn& k : table.keys) {
        const int at = columnNamed(columns, k.name);
        key.push_back(at < 0 || static_cast<std::size_t>(at) >= row.size()
                          ? std::string()
                          : valueKeyText(row[static_cast<std::size_t>(at)]));
    }
    return key;
}

bool keyParameters(const VerifiedTable& table, const RowKey& key, std::vector<Value>& params) {
    if (key.size() != table.keys.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Code columns are bound as strings. Number columns must parse completely as a long long:
        // "12a" or "" makes the key unusable.
        if (!table.keys[i].number) {
            params.push_back(Value::string(key[i]));
            continue;
        }
        long long n = 0;
        const std::string& text = key[i];
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (failure != std::errc() || end != text.data() + text.size())
            return false;
        params.push_back(Value::integer(n));
    }
    return true;
}

TableRows readKeyedRows(Connection& connection, const VerifiedTable& table, const std::vector<RowKey>& keys) {
    TableRows out;
    // Needed because the server may match rows whose key text differs from any key asked for;
    // those rows are dropped below.
    std::map<std::string, bool> asked;
    for (const RowKey& k : keys)
        asked[keyText(k)] = true;
    const std::string head = "SELECT * FROM " + name(connection, table.name, true) + " WHERE ";
    const std::string one = condition(connection, table);
    // With 2 key columns this is 400 / 2 = 200 keys per statement. The max keeps it at least 1
    // when a table has more than 400 key columns.
    const std::size_t perStatement = std::max<std::size_t>(1, kParametersPerStatement / table.keys.size());
    for (std::size_t from = 0; from < keys.size(); from += perStatement) {
        std::string sql = head;
        std::vector<Value> params;
        std::size_t conditions = 0;
        for (std::size_t i = from; i < keys.size() && i < from + perStatement; ++i) {
            if (!keyParameters(table, keys[i], params))
                continue;
            sql += (conditions++ ? " OR " : "") + one;
        }
        // A batch in which no key could be bound sends no statement.
        if (conditions == 0)
            continue;
        Query query("QVerifica", connection);
        query.setText(sql);
        query.setParameters(params);
        std::vector<Column> columns;
        for (auto& row : query.readAll(columns)) {
            const std::string text = keyText(rowKey(table, columns, row));
            if (asked.count(text))
                out.byKey[text].push_back(std::move(row));
        }
        // Every statement reads the same table, so the columns of the last statement read describe
        // all the rows kept.
        out.columns = std::move(columns);
    }
    return out;
}

void streamKeyedRows(Connection& connection, const VerifiedTable& table,
                     const std::function<bool(const std::string& keyText)>& wanted,
                     const std::function<void(const std::vector<Column>&, const RowKey&,
                                              std::vector<std::vector<Value>>&&)>& take) {
    // Ordering by the key columns puts all rows with equal keys next to each other, so one pass
    // can group them.
    std::string order;
    for (const KeyColumn& k : table.keys)
        order += (order.empty() ? "" : ", ") + name(connection, k.name, false);
    Query query("QVerifica", connection);
    query.setText("SELECT * FROM " + name(connection, table.name, true) + " ORDER BY " + order);
    query.open();
    const std::vector<Column> columns = query.columns();
    std::vector<std::vector<Value>> rows;
    RowKey key;
    std::string text;
    // Hands over the rows gathered for the current key, if any, then empties the vector for the
    // next key.
    auto flush = [&] {
        if (!rows.empty())
            take(columns, key, std::move(rows));
        rows.clear();
    };
    for (; !query.eof(); query.next()) {
        std::vector<Value> row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row.push_back(query.field(i).value());
        RowKey k = rowKey(table, columns, row);
        std::string t = keyText(k);
        // A new key text ends the previous group. Unwanted rows are still tracked this way, so
        // they split groups without being kept.
        if (t != text) {
            flush();
            key = std::move(k);
            text = std::move(t);
        }
        if (wanted(text))
            rows.push_back(std::move(row));
    }
    // Hands over the group of the last key, which no later key change would flush.
    flush();
    query.close();
}

} // namespace envio
