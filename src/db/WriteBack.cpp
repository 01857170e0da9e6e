/*
 * Builds the SQL text and parameter values that write a staged row back to the database. It finds
 * the table a select reads from, quotes names for the dialect, and forms insert, update and delete
 * statements. Values travel as "?" parameters in the order their marks appear in the text. Update
 * and delete share one where clause, which matches the row by its key fields' old values.
 */
#include "db/WriteBack.h"

#include "db/Error.h"
#include "db/ParameterList.h"
#include "db/SqlScan.h"

namespace envio::writeback {

using sqlscan::isBlank;
using sqlscan::isWordChar;
using sqlscan::skipQuoted;

// Scans word by word for the first FROM keyword, matched without regard to case, then takes the
// next token up to a blank, comma or parenthesis. For example, "select * from articulo where x =
// 1" gives "articulo". Returns empty text when there is no FROM.
std::string tableName(const std::string& statement) {
    const std::size_t n = statement.size();
    for (std::size_t i = 0; i < n;) {
        const char c = statement[i];
        // Text literals and quoted identifiers may hold the word FROM without being the keyword.
        if (c == '\'' || c == '"') {
            i = skipQuoted(statement, i);
            continue;
        }
        if (!isWordChar(c)) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < n && isWordChar(statement[e]))
            ++e;
        if (e - i == 4 && toUpperAscii(statement.substr(i, 4)) == "FROM") {
            std::size_t p = e;
            while (p < n && isBlank(statement[p]))
                ++p;
            std::size_t q = p;
            while (q < n && !isBlank(statement[q]) && statement[q] != ',' && statement[q] != '(' &&
                   statement[q] != ')') {
                // A quoted identifier is skipped as one span, so a blank or comma inside it does
                // not end the name.
                q = statement[q] == '"' ? skipQuoted(statement, q) : q + 1;
            }
            std::string name = statement.substr(p, q - p);
            // A statement that ends right at the table name may carry its semicolon on the token,
            // as in "from t;", which would otherwise give "t;".
            if (!name.empty() && name.back() == ';')
                name.pop_back();
            return name;
        }
        i = e;
    }
    return {};
}

// Dialects below 3 get names exactly as given. Otherwise each dot-separated part is quoted on its
// own: table sales.orders becomes "SALES"."ORDERS", while a column name keeps its case.
std::string quoteName(const std::string& name, int dialect, bool isTable) {
    if (dialect < 3)
        return name;
    // A table name that already carries a quote at either end is taken as written.
    if (isTable && !name.empty() && (name.front() == '"' || name.back() == '"'))
        return name;
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The statement names the table as the server reads it: an unquoted name is its upper-case form,
        // which quoting would otherwise turn into a different, case-sensitive name.
        if (isTable)
            part = toUpperAscii(part);
        out += '"' + part + '"';
        if (dot == std::string::npos)
            break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

bool identifiesRow(const Field& f) {
    // Only data fields of non-blob type can match a row in a where clause; strings whose size
    // exceeds 8190 are excluded too.
    if (f.kind() != Field::Kind::Data || isBlobType(f.type()))
        return false;
    return !(f.type() == FieldType::String && f.size() > 8190);
}

namespace {

void whereLines(std::string& text, std::vector<Value>& params, int dialect,
                const std::vector<const Field*>& keys, const std::vector<Value>& oldValues) {
    // Without keys no where clause could single out the row, so the update or delete is refused
    // before any text is built.
    if (keys.empty())
        throw Error("Unable to find record.  No key specified");
    text += "where\r\n";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool last = i + 1 == keys.size();
        const std::string name = quoteName(keys[i]->name(), dialect, false);
        // A null old value is matched with "is null", since "= null" matches no row. No parameter
        // is pushed, so the parameters stay aligned with the remaining marks.
        if (oldValues[i].isNull()) {
            text += " " + name + " is null" + (last ? "" : " and") + "\r\n";
        } else {
            text += " " + name + " = ?" + (last ? "" : " and") + "\r\n";
            params.push_back(oldValues[i]);
        }
    }
}

} // namespace

Statement insert(const std::string& table, int dialect, const std::vector<const Field*>& fields,
                 const std::vector<Value>& values) {
    Statement s;
    s.text = "insert into " + quoteName(table, dialect, true) + "\r\n  (";
    std::string marks;
    // The fields and values must pair up in order: one mark per field, and values are taken whole
    // as the parameters.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) {
            s.text += ", ";
            marks += ", ";
        }
        s.text += quoteName(fields[i]->name(), dialect, false);
        marks += "?";
    }
    s.text += ")\r\nvalues\r\n  (" + marks + ")\r\n";
    s.params = values;
    return s;
}

std::optional<Statement> update(const std::string& table, int dialect,
                                const std::vector<const Field*>& assigned,
                                const std::vector<Value>& newValues, const std::vector<const Field*>& keys,
                                const std::vector<Value>& oldValues) {
    // With nothing assigned there is no statement to run, and the caller gets none.
    if (assigned.empty())
        return std::nullopt;
    Statement s;
    s.text = "update " + quoteName(table, dialect, true) + "  set\r\n";
    for (std::size_t i = 0; i < assigned.size(); ++i) {
        s.text += " " + quoteName(assigned[i]->name(), dialect, false) + " = ?" +
                  (i + 1 == assigned.size() ? "" : ",") + "\r\n";
        // The set values are pushed before the where clause's old values, matching the order of
        // the marks in the text.
        s.params.push_back(newValues[i]);
    }
    whereLines(s.text, s.params, dialect, keys, oldValues);
    return s;
}

Statement remove(const std::string& table, int dialect, const std::vector<const Field*>& keys,
                 const std::vector<Value>& oldValues) {
    Statement s;
    s.text = "delete from " + quoteName(table, dialect, true) + " \r\n";
    whereLines(s.text, s.params, dialect, keys, oldValues);
    return s;
}

} // namespace envio::writeback
