#pragma once

#include "db/Column.h"

#include <string>
#include <vector>

namespace envio {

class Field;

// How a copied column is carried from the origin's row into the destination's.
enum class CopyMode {
    Value,    // the value, converted by the destination field
    Currency, // an amount with four decimals (halves to the even neighbour); NULL gives 0
    Text,     // the text; NULL gives the empty text
};

// Writes the origin field's value into the destination field by `mode`.
void copyValue(const Field& from, Field& to, CopyMode mode);

// One column an event copies: where it is in the origin's row and in the destination's, and how.
struct CopiedColumn {
    int origin = -1;
    int destination = -1;
    CopyMode mode = CopyMode::Value;
};

// The columns of the replicated table `table` that the appliers copy, between rows described by `origin` and
// `destination`: the article and article-price columns by name, the other tables' columns by position (as
// many as the destination has; an exact decimal destination column takes an amount). A named column that
// one side lacks has position -1, as the appliers would fail on it.
std::vector<CopiedColumn> copiedColumns(const std::string& table, const std::vector<Column>& origin,
                                        const std::vector<Column>& destination);

// The names and modes of the columns copied by name for ARTICULO and PRECIOS_ARTICULO, in order; empty for
// the tables copied by position.
struct NamedCopy {
    const char* name;
    CopyMode mode;
};
const std::vector<NamedCopy>& namedCopies(const std::string& table);

} // namespace envio
