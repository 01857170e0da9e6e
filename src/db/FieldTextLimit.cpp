/*
 * Gives the most characters a field's value may be typed with, from its type and size and, for
 * text, the size declared for the target column.
 */
#include "db/FieldTextLimit.h"

#include "db/Column.h"
#include "db/Field.h"

#include <algorithm>

namespace envio {

int fieldTextLimit(const Field& field, const Column* declared) {
    switch (field.type()) {
    case FieldType::String: {
        // With both sizes known the smaller wins: field 40 and column 30 give 30; when one is 0
        // the other is used, and both 0 give 0, meaning any length.
        const int declaredSize = declared && declared->type == FieldType::String ? declared->size : 0;
        if (field.size() > 0 && declaredSize > 0)
            return std::min(field.size(), declaredSize);
        return std::max(field.size(), declaredSize);
    }
    case FieldType::Integer:
        return 11; // -2147483648
    case FieldType::LargeInt:
        return 20; // -9223372036854775808
    default:
        return 0;
    }
}

} // namespace envio
