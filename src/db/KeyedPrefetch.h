#pragma once

#include "db/Rehearsal.h"

#include <optional>
#include <string>
#include <vector>

namespace envio {

class Connection;

// A select keyed by columns compared with parameters: "<head> where A = ? and B = ?".
struct KeyedSelect {
    std::string head;              // the text before the WHERE keyword
    std::string condition;         // the text after it
    std::vector<std::string> keys; // A, B: the column compared with each parameter, in order
};

// Reads `text` as a keyed select; nullopt for any other statement (a literal, an OR, a function...).
std::optional<KeyedSelect> parseKeyedSelect(const std::string& text);

// Whether a key column's value and the parameter it was compared with are the same key: texts without their
// trailing blanks, exact numbers by value. False where the comparison is not plainly the server's (a text
// against a number, a floating-point number).
bool sameKeyValue(const Value& column, const Value& parameter);

// Reads ahead the rows of many keyed selects, those of one text in one statement of the server whose
// condition is the OR of theirs, and keeps each select's rows in `store`. A select is kept only where its
// rows can be told apart for sure: every row read matches one select's key values exactly, and no select
// has more than one row (of several, which one the select alone would give first is the server's choice).
// The others are left out, so that whoever needs them finds them missing.
void prefetchKeyed(Connection& connection, const std::vector<ReadStore::Select>& selects, ReadStore& store);

} // namespace envio
