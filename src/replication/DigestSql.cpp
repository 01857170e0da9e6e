#include "replication/DigestSql.h"

#include "db/ParameterList.h"
#include "db/WriteBack.h"

#include <algorithm>

namespace envio {

namespace {

enum class Kind { Text, Blob, Integer, Exact, Float, Date, Time, Stamp };

Kind kindOf(const Column& c) {
    switch (c.type) {
    case FieldType::String:
        return Kind::Text;
    case FieldType::TextBlob:
    case FieldType::BinaryBlob:
        return Kind::Blob;
    case FieldType::Integer:
    case FieldType::LargeInt:
        return Kind::Integer;
    case FieldType::ShortDecimal:
    case FieldType::ExactDecimal:
        return Kind::Exact;
    case FieldType::Float:
        return Kind::Float;
    case FieldType::Date:
        return Kind::Date;
    case FieldType::Time:
        return Kind::Time;
    case FieldType::DateTime:
        return Kind::Stamp;
    }
    return Kind::Text;
}

bool isNumber(Kind k) {
    return k == Kind::Integer || k == Kind::Exact || k == Kind::Float;
}

int scaleOf(const Column& c) {
    return kindOf(c) == Kind::Exact ? c.scale : 0;
}

std::string pow10(int n) {
    return "1" + std::string(static_cast<std::size_t>(std::max(0, n)), '0');
}

// The SQL type a value of the destination's column is rendered from.
std::string renderType(const Column& c) {
    switch (kindOf(c)) {
    case Kind::Integer:
        return "BIGINT";
    case Kind::Exact:
        return "NUMERIC(18," + std::to_string(c.scale) + ")";
    case Kind::Float:
        return "DOUBLE PRECISION";
    case Kind::Date:
        return "DATE";
    case Kind::Time:
        return "TIME";
    case Kind::Stamp:
        return "TIMESTAMP";
    default:
        return {};
    }
}

// The text of a value of the destination column's kind.
std::string rendered(const std::string& x, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return "COALESCE(TRIM(TRAILING FROM " + x + "), '')";
    case Kind::Blob:
        return "COALESCE(CAST(HASH(" + x + ") AS VARCHAR(24)), '0') || ':' || COALESCE(CAST(OCTET_LENGTH(" +
               x + ") AS VARCHAR(12)), '0')";
    default:
        return "COALESCE(CAST(" + x + " AS VARCHAR(48)), 'n')";
    }
}

// Declared length of a rendered column, for the length of the row's text.
int renderedLength(const Column& c) {
    return kindOf(c) == Kind::Text ? std::max(1, c.size) : 48;
}

// A double rounded to a whole number, halves to the even neighbour (as the copy rounds).
std::string halfEvenOfDouble(const std::string& y) {
    return "CAST(CASE WHEN " + y + " - FLOOR(" + y + ") = 0.5 THEN (CASE WHEN MOD(CAST(FLOOR(" + y +
           ") AS BIGINT), 2) = 0 THEN FLOOR(" + y + ") ELSE FLOOR(" + y + ") + 1 END) ELSE ROUND(" + y +
           ") END AS BIGINT)";
}

// An exact number of scale `from` at scale `to`, halves to the even neighbour when the scale goes down.
std::string rescaled(const std::string& x, int from, int to) {
    const std::string target = "NUMERIC(18," + std::to_string(to) + ")";
    if (to >= from)
        return "CAST(" + x + " AS " + target + ")";
    const std::string units = "CAST((" + x + ") * " + pow10(from) + " AS BIGINT)";
    const std::string step = pow10(from - to);
    return "CAST(CASE WHEN MOD(" + units + ", " + step + ") * 2 IN (" + step + ", -" + step + ") AND MOD(" +
           units + " / " + step + ", 2) = 0 THEN TRUNC(" + x + ", " + std::to_string(to) + ") ELSE ROUND(" +
           x + ", " + std::to_string(to) + ") END AS " + target + ")";
}

// Whole units (a BIGINT) at `scale` as an exact number of that scale.
std::string unitsAt(const std::string& units, int scale) {
    if (scale == 0)
        return "CAST(" + units + " AS NUMERIC(18,0))";
    return "CAST(" + units + " * CAST(0." + std::string(static_cast<std::size_t>(scale - 1), '0') +
           "1 AS NUMERIC(18," + std::to_string(scale) + ")) AS NUMERIC(18," + std::to_string(scale) + "))";
}

// An exact number as the double the copy makes of it (its units divided by the power of ten).
std::string doubleOfExact(const std::string& x, int scale) {
    if (scale == 0)
        return "CAST(" + x + " AS DOUBLE PRECISION)";
    return "(CAST(CAST((" + x + ") * " + pow10(scale) + " AS BIGINT) AS DOUBLE PRECISION) / 1e" +
           std::to_string(scale) + ")";
}

// A number of the source's kind written into a number column of the destination.
std::optional<std::string> numberInto(const std::string& x, Kind from, int fromScale, const Column& dest) {
    const Kind to = kindOf(dest);
    if (from == Kind::Float) {
        if (to == Kind::Float)
            return x;
        const int scale = to == Kind::Exact ? dest.scale : 0;
        const std::string units = halfEvenOfDouble("(" + x + ") * 1e" + std::to_string(scale));
        return to == Kind::Integer ? units : unitsAt(units, scale);
    }
    if (to == Kind::Float)
        return doubleOfExact(x, fromScale);
    return rescaled(x, fromScale, to == Kind::Exact ? dest.scale : 0);
}

// What the copy writes into the destination's column, from the origin's column `ref`, as a value of the
// destination's render type; nothing when the server cannot reproduce it.
std::optional<std::string> copiedValue(const std::string& ref, const Column& src, const Column& dest,
                                       CopyMode mode) {
    const Kind from = kindOf(src);
    const Kind to = kindOf(dest);
    if (mode == CopyMode::Currency) {
        if (!isNumber(from) || !isNumber(to))
            return std::nullopt;
        // The amount, in units of a ten-thousandth.
        // An exact amount of up to four decimals is its own amount: written at the destination's scale.
        if ((from == Kind::Integer || (from == Kind::Exact && src.scale <= 4)) && to != Kind::Float)
            return numberInto("COALESCE(" + ref + ", 0)", Kind::Exact, scaleOf(src), dest);
        std::string units;
        if (from == Kind::Float || (from == Kind::Exact && src.scale > 4))
            units = halfEvenOfDouble((from == Kind::Float
                                          ? "CAST(COALESCE(" + ref + ", 0) AS DOUBLE PRECISION)"
                                          : doubleOfExact("COALESCE(" + ref + ", 0)", src.scale)) +
                                     " * 1e4");
        else
            units = "CAST(COALESCE(" + ref + ", 0) * 10000 AS BIGINT)";
        if (to == Kind::Float)
            return "(CAST(" + units + " AS DOUBLE PRECISION) / 1e4)";
        return numberInto(unitsAt(units, 4), Kind::Exact, 4, dest);
    }
    const bool asText = mode == CopyMode::Text;
    if (to == Kind::Text) {
        if (from != Kind::Text)
            return std::nullopt;
        std::string value = ref;
        if (src.size > dest.size)
            value = "SUBSTRING(" + ref + " FROM 1 FOR " + std::to_string(dest.size) + ")";
        return asText ? "COALESCE(" + value + ", '')" : value;
    }
    if (to == Kind::Blob)
        return from == Kind::Text || from == Kind::Blob ? std::optional(ref) : std::nullopt;
    if (asText)
        return std::nullopt;
    if (isNumber(to) && isNumber(from))
        return numberInto(ref, from, scaleOf(src), dest);
    if (from == to)
        return ref;
    if ((from == Kind::Date || from == Kind::Stamp) && (to == Kind::Date || to == Kind::Stamp))
        return "CAST(" + ref + " AS " + renderType(dest) + ")";
    if (from == Kind::Stamp && to == Kind::Time)
        return "CAST(" + ref + " AS TIME)";
    return std::nullopt;
}

// The destination column `ref` as it is.
std::string heldText(const std::string& ref, const Column& c) {
    const Kind k = kindOf(c);
    // A whole number or a date reads the same whatever its declared size; an exact number is cast to its
    // scale (a dialect 1 database keeps it in a double), a floating one to a double (a FLOAT reads shorter).
    if (k == Kind::Text || k == Kind::Blob || k == Kind::Integer || k == Kind::Date || k == Kind::Time ||
        k == Kind::Stamp)
        return rendered(ref, k);
    return rendered("CAST(" + ref + " AS " + renderType(c) + ")", k);
}

int columnNamed(const std::vector<Column>& columns, const char* name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoreCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

std::string quoted(const std::string& name) {
    return writeback::quoteName(name, 3, false);
}

std::string keyPart(const Column& c) {
    const std::string ref = quoted(c.name);
    if (kindOf(c) == Kind::Text)
        return "COALESCE(TRIM(TRAILING FROM " + ref + "), '')";
    return "COALESCE(CAST(" + ref + " AS VARCHAR(48)), '')";
}

// HASH() of texts joined by "|"; a row longer than one text may be is hashed in pieces whose hashes are
// hashed together.
std::string hashOf(const std::string& keyText, const std::vector<std::pair<std::string, int>>& parts) {
    constexpr int kMostText = 30000;
    std::vector<std::string> pieces;
    std::string piece = keyText + " || '#'";
    int length = 64;
    for (const auto& [text, width] : parts) {
        if (length + width + 1 > kMostText) {
            pieces.push_back(piece);
            piece.clear();
            length = 0;
        }
        piece += (piece.empty() ? "" : " || '|' || ") + text;
        length += width + 1;
    }
    pieces.push_back(piece);
    if (pieces.size() == 1)
        return "HASH(" + pieces.front() + ")";
    std::string joined;
    for (const std::string& p : pieces)
        joined += (joined.empty() ? "" : " || '|' || ") + std::string("CAST(HASH(") + p + ") AS VARCHAR(24))";
    return "HASH(" + joined + ")";
}

std::string list(const std::vector<long long>& values) {
    std::string out;
    for (const long long v : values)
        out += (out.empty() ? "" : ", ") + std::to_string(v);
    return out;
}

std::string bucketOf(const TableDigestSql& sql, int level) {
    return "MOD(HASH(" + sql.keyText + "), " + std::to_string(bucketModulus(level)) + ")";
}

// A row of one of `buckets` at `level`. A few buckets are listed; more are marked in a text of one character
// per bucket, which the server looks up in one step where a list would be compared element by element for
// every row of the table.
std::string inBuckets(const TableDigestSql& sql, int level, const std::vector<long long>& buckets) {
    constexpr std::size_t kListed = 16;
    constexpr long long kMostMarks = 32000;
    const long long modulus = bucketModulus(level);
    if (buckets.size() <= kListed || modulus > kMostMarks)
        return bucketOf(sql, level) + " IN (" + list(buckets) + ")";
    std::string marks(static_cast<std::size_t>(modulus), '0');
    for (const long long b : buckets)
        marks[static_cast<std::size_t>(b)] = '1';
    return "SUBSTRING('" + marks + "' FROM " + bucketOf(sql, level) + " + 1 FOR 1) = '1'";
}

} // namespace

long long bucketModulus(int level) {
    long long m = 1;
    for (int i = 0; i < level; ++i)
        m *= kBucketBase;
    return m;
}

std::optional<TableDigestPair> digestSql(const VerifiedTable& table, const std::vector<Column>& origin,
                                         const std::vector<Column>& destination) {
    TableDigestPair out;
    out.origin.table = out.destination.table = writeback::quoteName(table.name, 3, true);
    for (const KeyColumn& key : table.keys) {
        const int o = columnNamed(origin, key.name);
        const int d = columnNamed(destination, key.name);
        if (o < 0 || d < 0)
            return std::nullopt;
        out.origin.keyParts.push_back(keyPart(origin[static_cast<std::size_t>(o)]));
        out.destination.keyParts.push_back(keyPart(destination[static_cast<std::size_t>(d)]));
    }
    auto joinKey = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& p : parts)
            text += (text.empty() ? "" : " || '|' || ") + p;
        return text;
    };
    out.origin.keyText = joinKey(out.origin.keyParts);
    out.destination.keyText = joinKey(out.destination.keyParts);

    std::vector<std::pair<std::string, int>> originParts;
    std::vector<std::pair<std::string, int>> destinationParts;
    for (const CopiedColumn& c : copiedColumns(table.name, origin, destination)) {
        if (c.destination < 0)
            continue; // the appliers would fail on it: not a column the destination can hold
        const Column& dest = destination[static_cast<std::size_t>(c.destination)];
        const std::string destRef = quoted(dest.name);
        destinationParts.emplace_back(heldText(destRef, dest), renderedLength(dest));
        if (c.origin < 0) {
            // The origin lacks it: nothing the destination holds can match.
            originParts.emplace_back("'?'", 1);
            continue;
        }
        const Column& src = origin[static_cast<std::size_t>(c.origin)];
        const std::string srcRef = quoted(src.name);
        const std::optional<std::string> value = copiedValue(srcRef, src, dest, c.mode);
        originParts.emplace_back(value ? rendered(*value, kindOf(dest)) : heldText(srcRef, src),
                                 value ? renderedLength(dest) : renderedLength(src));
    }
    for (const auto& [text, width] : originParts)
        out.origin.columns.push_back(text);
    for (const auto& [text, width] : destinationParts)
        out.destination.columns.push_back(text);
    out.origin.rowHash = hashOf(out.origin.keyText, originParts);
    out.destination.rowHash = hashOf(out.destination.keyText, destinationParts);
    return out;
}

std::string digestStatement(const std::vector<DigestRequest>& requests) {
    std::string body;
    for (const DigestRequest& r : requests) {
        const TableDigestSql& sql = *r.sql;
        std::string where;
        if (!r.within.empty())
            where = " WHERE " + inBuckets(sql, r.level - 1, r.within);
        body += "T = " + std::to_string(r.tag) + ";\r\nB = -1;\r\nN = 0;\r\nFOR SELECT " +
                bucketOf(sql, r.level) + ", " + sql.rowHash + " FROM " + sql.table + where +
                " ORDER BY 1 INTO :C, :H DO\r\nBEGIN\r\n"
                "IF (C <> B) THEN\r\nBEGIN\r\nIF (N > 0) THEN SUSPEND;\r\nB = C;\r\nN = 0;\r\nS1 = 0;\r\n"
                "S2 = 0;\r\nS3 = 0;\r\nEND\r\nN = N + 1;\r\nS1 = S1 + BIN_AND(H, 1073741823);\r\n"
                "S2 = S2 + BIN_SHR(H, 30);\r\n"
                "S3 = S3 + MOD(BIN_AND(H, 134217727) * BIN_AND(BIN_SHR(H, 27), 134217727), 2147483647);\r\n"
                "END\r\nIF (N > 0) THEN SUSPEND;\r\n";
    }
    return "EXECUTE BLOCK RETURNS (T INTEGER, B BIGINT, N BIGINT, S1 BIGINT, S2 BIGINT, S3 BIGINT)\r\nAS\r\n"
           "DECLARE H BIGINT;\r\nDECLARE C BIGINT;\r\nBEGIN\r\n" +
           body + "END";
}

std::string rowsStatement(const TableDigestSql& sql, int level, const std::vector<long long>& buckets,
                          bool hashes) {
    std::string columns = sql.keyText;
    for (const std::string& part : sql.keyParts)
        columns += ", " + part;
    std::string text = "SELECT " + columns + ", " +
                       (hashes ? sql.rowHash : std::string("CAST(0 AS BIGINT)")) + " FROM " + sql.table;
    if (level > 0 && !buckets.empty())
        text += " WHERE " + inBuckets(sql, level, buckets);
    return text;
}

} // namespace envio
