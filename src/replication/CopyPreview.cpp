/*
 * Works out in memory what the appliers' copy leaves in a destination row, and compares
 * destination rows in a canonical form. The constructor resolves the copied columns once through
 * copiedColumns. copy() wraps plain value vectors in RowBuffers and carries each copied column
 * through copyValue, raising the first column one side lacks. normalForm() and same() encode only
 * the destination positions the copy touches, so rows that differ only in uncopied columns compare
 * equal.
 */
#include "replication/CopyPreview.h"

#include "db/Error.h"
#include "db/Field.h"
#include "db/RowBuffer.h"

#include <cstring>
#include <memory>

namespace envio {

namespace {

// Only trailing blanks are removed, so "ab  " matches "ab", but " ab" and text ending in tabs or
// other whitespace do not.
std::string trimmed(const std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.substr(0, n);
}

// One value in the form compared: its kind and its content, numbers by value.
std::string normalValue(const Value& v, FieldType type) {
    const bool text = type == FieldType::String;
    // In text and BLOB columns a NULL and an empty text both give "s", so they compare alike; a
    // non-text value in such a column falls through to the switch.
    if (isBlobType(type) || text) {
        if (v.isNull())
            return "s";
        if (v.kind() == Value::Kind::String)
            return "s" + (text ? trimmed(v.asString()) : v.asString());
    }
    switch (v.kind()) {
    case Value::Kind::Null:
        return "n";
    case Value::Kind::Integer:
        return "d" + std::to_string(v.asInteger()) + "/0";
    case Value::Kind::Decimal: {
        Decimal d = v.asDecimal();
        // Trailing zeros are dropped so equal amounts match whatever their scale: 12.50 held as
        // units 1250 scale 2 becomes 125/1, and 5.00 (500, 2) becomes 5/0, the same as the integer
        // 5.
        while (d.scale > 0 && d.units % 10 == 0) {
            d.units /= 10;
            --d.scale;
        }
        return "d" + std::to_string(d.units) + "/" + std::to_string(d.scale);
    }
    case Value::Kind::Float: {
        const double f = v.asFloat();
        std::string bytes(sizeof f, '\0');
        // The double's raw bytes are kept, so two floats match only when they are bit for bit
        // equal.
        std::memcpy(bytes.data(), &f, sizeof f);
        return "f" + bytes;
    }
    case Value::Kind::String:
        return "s" + v.asString();
    case Value::Kind::Date:
        return "D" + v.asDate().toString(Qt::ISODate).toStdString();
    case Value::Kind::Time:
        return "T" + v.asTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
    case Value::Kind::DateTime:
        return "S" + v.asDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    }
    return {};
}

} // namespace

// copied_ is computed from the moved origin_ and destination_; this works because those members
// are declared, and so initialised, before copied_.
CopyPreview::CopyPreview(const std::string& table, std::vector<Column> origin,
                         std::vector<Column> destination)
    : table_(table), origin_(std::move(origin)), destination_(std::move(destination)),
      copied_(copiedColumns(table_, origin_, destination_)) {}

std::vector<Value> CopyPreview::copy(const std::vector<Value>& originRow,
                                     const std::vector<Value>* destinationRow) const {
    RowBuffer source("Qcopiades", origin_, originRow);
    // With no destination row the buffer starts from an empty vector, which is the new-row case.
    RowBuffer target("CDestino", destination_, destinationRow ? *destinationRow : std::vector<Value>());
    copy(source, target);
    return target.values();
}

void CopyPreview::copy(RowBuffer& source, RowBuffer& target) const {
    for (std::size_t i = 0; i < copied_.size(); ++i) {
        const CopiedColumn& c = copied_[i];
        // When this throws, the columns before the failing one have already been written into the
        // target.
        if (c.origin < 0 || c.destination < 0) {
            // The appliers find no such field on one side.
            if (namedCopies(table_).empty())
                throw Error("List index out of bounds (" + std::to_string(i) + ")");
            const std::string name = namedCopies(table_)[i].name;
            throw Error((c.origin < 0 ? "Qcopiades" : "CDestino") + std::string(": Field '") + name +
                        "' not found");
        }
        copyValue(source.field(static_cast<std::size_t>(c.origin)),
                  target.field(static_cast<std::size_t>(c.destination)), c.mode);
    }
}

bool CopyPreview::same(const std::vector<Value>& a, const std::vector<Value>& b) const {
    return normalForm(a) == normalForm(b);
}

std::string CopyPreview::normalForm(const std::vector<Value>& row) const {
    std::string out;
    for (const CopiedColumn& c : copied_) {
        if (c.destination < 0)
            continue;
        const auto at = static_cast<std::size_t>(c.destination);
        // An index beyond the row's end counts as NULL.
        const std::string v = at < row.size() ? normalValue(row[at], destination_[at].type) : "n";
        // Each value is prefixed with its length so that concatenated values cannot run into each
        // other: the text "ab" gives "3:sab".
        out += std::to_string(v.size()) + ":" + v;
    }
    return out;
}

} // namespace envio
