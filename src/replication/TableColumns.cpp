/*
 * Describes the columns of several tables from the database's system tables in one select, typing
 * each column the way the client library types a select's columns. describeTables builds an IN
 * list of quoted table names, reads every row and groups the rows by relation name in
 * field-position order. columnOf turns one row's type, subtype, scale, precision, lengths and
 * flags into a FieldType and its size.
 */
#include "replication/TableColumns.h"

#include "db/Query.h"
#include "db/SqlLiteral.h"
#include "db/SqlTypes.h"

namespace envio {

namespace {

// Integers, and decimals with no digits after the point, are returned as a whole number; any other
// kind reads as 0, so an absent flag counts as unset.
long long whole(const Value& v) {
    if (v.kind() == Value::Kind::Integer)
        return v.asInteger();
    if (v.kind() == Value::Kind::Decimal && v.asDecimal().scale == 0)
        return v.asDecimal().units;
    return 0;
}

// System-table names come blank-padded, so trailing spaces are removed; a value that is not a
// string gives an empty name.
std::string trimmed(const Value& v) {
    if (v.kind() != Value::Kind::String)
        return {};
    std::string s = v.asString();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A column as the client library describes its type (see the statement layer's own description).
Column columnOf(const std::vector<Value>& row) {
    Column c;
    c.name = c.origin = trimmed(row[1]);
    c.relation = trimmed(row[0]);
    const long long type = whole(row[2]);
    const long long subType = whole(row[3]);
    // The system tables store scale as zero or negative, so negating it gives the digits after the
    // point: -2 becomes 2.
    const int scale = static_cast<int>(-whole(row[4]));
    const int precision = static_cast<int>(whole(row[5]));
    c.required = whole(row[8]) == 1;
    c.readOnly = whole(row[9]) == 1;
    switch (type) {
    case 7:  // SMALLINT
    case 8:  // INTEGER
    case 16: // BIGINT, NUMERIC
        // A scale, or a subtype of 1 or 2, marks a decimal. With no stored precision, the widest
        // for the storage is used: 4 for type 7, 9 for 8, 18 for 16. NUMERIC(18,2) gives
        // ExactDecimal, while NUMERIC(9,2) gives ShortDecimal.
        if (scale > 0 || subType == 1 || subType == 2) {
            c.scale = scale;
            c.precision = precision > 0 ? precision : (type == 7 ? 4 : type == 8 ? 9 : 18);
            c.type = c.precision > 14 || c.scale > 4 ? FieldType::ExactDecimal : FieldType::ShortDecimal;
        } else {
            c.type = type == 16 ? FieldType::LargeInt : FieldType::Integer;
        }
        break;
    case 10: // FLOAT
    case 11: // D_FLOAT
    case 27: // DOUBLE PRECISION; with a scale, a NUMERIC of a dialect 1 database
        describeFloating(scale, c);
        break;
    case 14: // CHAR
    case 37: // VARCHAR
    case 40: // CSTRING
        c.type = FieldType::String;
        c.fixedLength = type == 14;
        // Character length wins over byte length when present, so a VARCHAR(10) in a multibyte
        // character set gets size 10 rather than its byte count.
        c.size = static_cast<int>(whole(row[7]) > 0 ? whole(row[7]) : whole(row[6]));
        break;
    case 12:
        c.type = FieldType::Date;
        break;
    case 13:
        c.type = FieldType::Time;
        break;
    case 35:
        c.type = FieldType::DateTime;
        break;
    case 261:
        c.type = subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
        break;
    // Any type not listed is treated as a string.
    default:
        c.type = FieldType::String;
        break;
    }
    return c;
}

} // namespace

std::map<std::string, std::vector<Column>> describeTables(Connection& connection,
                                                          const std::vector<std::string>& tables) {
    std::string names;
    // Each name is quoted as an SQL text literal, and the names are joined with commas.
    for (const std::string& t : tables)
        names += (names.empty() ? "" : ", ") + sqlTextLiteral(t);
    Query query("QColumnas", connection);
    query.setText("select rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
                  "f.RDB$FIELD_SCALE, f.RDB$FIELD_PRECISION, f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH, "
                  "coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), iif(f.RDB$COMPUTED_BLR is null, 0, 1) "
                  "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                  "where rf.RDB$RELATION_NAME in (" +
                  names + ") order by rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION");
    std::vector<Column> columns;
    std::map<std::string, std::vector<Column>> out;
    for (const auto& row : query.readAll(columns)) {
        Column c = columnOf(row);
        // A table with no rows in the system tables never gets an entry.
        out[c.relation].push_back(std::move(c));
    }
    return out;
}

} // namespace envio
