#include "replication/RangeCompare.h"

#include "db/Query.h"

#include <algorithm>
#include <future>
#include <set>

namespace envio {

namespace {

// A bucket holding about this many rows or fewer is read key by key rather than digested again.
constexpr long long kRowsPerLeaf = 32;
constexpr int kDeepestLevel = 4;
// Buckets named in one statement: those of a level up to the third are all marked in one text; of the
// fourth, lists of this many at most (the server's limit is 1 500).
constexpr std::size_t kBucketsPerStatement = 1000;

long long whole(const Value& v) {
    return v.kind() == Value::Kind::Integer ? v.asInteger() : 0;
}

std::vector<std::vector<Value>> readRows(Connection& connection, const std::string& sql) {
    Query query("QVerifica", connection);
    query.setText(sql);
    std::vector<Column> columns;
    return query.readAll(columns);
}

// The rows of some buckets of a table at a level, with their keys and hashes.
struct LeafRow {
    RowKey key;
    long long hash = 0;
};
using LeafRows = std::map<std::string, std::vector<LeafRow>>; // by key text

// Level 0 reads the whole table.
void readLeaves(Connection& connection, const TableDigestSql& sql, int level,
                const std::vector<long long>& buckets, LeafRows& into, bool hashes) {
    auto read = [&](const std::vector<long long>& part) {
        for (const auto& row : readRows(connection, rowsStatement(sql, level, part, hashes))) {
            LeafRow leaf;
            for (std::size_t k = 1; k + 1 < row.size(); ++k)
                leaf.key.push_back(row[k].kind() == Value::Kind::String ? row[k].asString() : std::string());
            leaf.hash = whole(row.back());
            into[keyText(leaf.key)].push_back(std::move(leaf));
        }
    };
    if (level == 0) {
        read({});
        return;
    }
    const std::size_t perStatement = bucketModulus(level) <= 32000 ? buckets.size() : kBucketsPerStatement;
    for (std::size_t from = 0; from < buckets.size(); from += perStatement)
        read({buckets.begin() + static_cast<std::ptrdiff_t>(from),
              buckets.begin() + static_cast<std::ptrdiff_t>(std::min(buckets.size(), from + perStatement))});
}

// Where a table stands in the descent.
struct Descent {
    int level = 1;
    std::vector<long long> differing; // buckets of `level` whose digests differ on both sides' rows
    // Buckets to read key by key, with the level they belong to, per side.
    std::map<int, std::vector<long long>> originLeaves;
    std::map<int, std::vector<long long>> destinationLeaves;
};

// Sorts out the buckets of a level: equal ones are done; a bucket one side lacks is read from the other
// side alone; small buckets are read key by key from both; the rest are digested again, one level finer.
void sortBuckets(const TableBuckets& origin, const TableBuckets& destination, long long largest, Descent& d) {
    std::set<long long> all;
    for (const auto& [b, digest] : origin)
        all.insert(b);
    for (const auto& [b, digest] : destination)
        all.insert(b);
    d.differing.clear();
    const long long perBucket = largest / bucketModulus(d.level);
    for (const long long b : all) {
        const auto o = origin.find(b);
        const auto e = destination.find(b);
        if (o != origin.end() && e != destination.end() && o->second == e->second)
            continue;
        if (e == destination.end()) {
            d.originLeaves[d.level].push_back(b);
        } else if (o == origin.end()) {
            d.destinationLeaves[d.level].push_back(b);
        } else if (perBucket <= kRowsPerLeaf || d.level >= kDeepestLevel) {
            d.originLeaves[d.level].push_back(b);
            d.destinationLeaves[d.level].push_back(b);
        } else {
            d.differing.push_back(b);
        }
    }
}

long long rowsOf(const TableBuckets& buckets) {
    long long n = 0;
    for (const auto& [b, digest] : buckets)
        n += digest.rows;
    return n;
}

} // namespace

std::map<int, TableBuckets> readDigests(Connection& connection, const std::vector<DigestRequest>& requests) {
    std::map<int, TableBuckets> out;
    if (requests.empty())
        return out;
    for (const auto& row : readRows(connection, digestStatement(requests))) {
        if (row.size() < 6)
            continue;
        out[static_cast<int>(whole(row[0]))][whole(row[1])] =
            BucketDigest{whole(row[2]), whole(row[3]), whole(row[4]), whole(row[5])};
    }
    return out;
}

std::map<int, TableBuckets> SharedDigests::read(Connection& connection,
                                                const std::vector<DigestRequest>& requests) {
    const std::string key = digestStatement(requests);
    {
        const std::lock_guard guard(lock_);
        if (const auto kept = kept_.find(key); kept != kept_.end())
            return kept->second;
    }
    std::map<int, TableBuckets> digests = readDigests(connection, requests);
    const std::lock_guard guard(lock_);
    kept_.emplace(key, digests);
    return digests;
}

std::vector<KeyDifferences> compareTables(Connection& origin, Connection& destination,
                                          const std::vector<TableDigestPair>& tables, SharedDigests* shared) {
    std::vector<KeyDifferences> out(tables.size());
    std::vector<Descent> descents(tables.size());

    // First every table in the buckets of the first level: one statement on each side, whose sums are also
    // the tables' own.
    std::vector<DigestRequest> originFirst;
    std::vector<DigestRequest> destinationFirst;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        originFirst.push_back(DigestRequest{&tables[t].origin, static_cast<int>(t), 1, {}});
        destinationFirst.push_back(DigestRequest{&tables[t].destination, static_cast<int>(t), 1, {}});
    }
    auto originDigests = std::async(std::launch::async, [&] {
        return shared ? shared->read(origin, originFirst) : readDigests(origin, originFirst);
    });
    std::map<int, TableBuckets> destinationDigests = readDigests(destination, destinationFirst);
    std::map<int, TableBuckets> originBuckets = originDigests.get();
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const int tag = static_cast<int>(t);
        out[t].originRows = rowsOf(originBuckets[tag]);
        out[t].destinationRows = rowsOf(destinationDigests[tag]);
        sortBuckets(originBuckets[tag], destinationDigests[tag],
                    std::max(out[t].originRows, out[t].destinationRows), descents[t]);
    }

    // Then, level by level, the buckets that differ, more finely.
    for (;;) {
        std::vector<DigestRequest> originNext;
        std::vector<DigestRequest> destinationNext;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            if (descents[t].differing.empty())
                continue;
            const int tag = static_cast<int>(t);
            const int level = descents[t].level + 1;
            originNext.push_back(DigestRequest{&tables[t].origin, tag, level, descents[t].differing});
            destinationNext.push_back(
                DigestRequest{&tables[t].destination, tag, level, descents[t].differing});
        }
        if (originNext.empty())
            break;
        auto originLevel = std::async(std::launch::async, [&] { return readDigests(origin, originNext); });
        std::map<int, TableBuckets> destinationLevel = readDigests(destination, destinationNext);
        std::map<int, TableBuckets> originLevelBuckets = originLevel.get();
        for (const DigestRequest& r : originNext) {
            const auto t = static_cast<std::size_t>(r.tag);
            descents[t].level = r.level;
            sortBuckets(originLevelBuckets[r.tag], destinationLevel[r.tag],
                        std::max(out[t].originRows, out[t].destinationRows), descents[t]);
        }
    }

    // Last, the keys of the rows of the buckets that differ; their hashes only where both sides have rows.
    for (std::size_t t = 0; t < tables.size(); ++t) {
        LeafRows originRows;
        LeafRows destinationRows;
        const Descent& d = descents[t];
        auto readSide = [&](Connection& connection, const TableDigestSql& sql,
                            const std::map<int, std::vector<long long>>& leaves,
                            const std::map<int, std::vector<long long>>& other, LeafRows& into) {
            for (const auto& [level, buckets] : leaves) {
                const auto theirs = other.find(level);
                std::vector<long long> both;
                std::vector<long long> alone;
                for (const long long b : buckets)
                    (theirs != other.end() &&
                             std::binary_search(theirs->second.begin(), theirs->second.end(), b)
                         ? both
                         : alone)
                        .push_back(b);
                for (const auto* part : {&both, &alone}) {
                    if (part->empty())
                        continue;
                    const bool whole = part->size() == static_cast<std::size_t>(bucketModulus(level));
                    readLeaves(connection, sql, whole ? 0 : level, *part, into, part == &both);
                }
            }
        };
        auto originSide = std::async(std::launch::async, [&] {
            readSide(origin, tables[t].origin, d.originLeaves, d.destinationLeaves, originRows);
        });
        readSide(destination, tables[t].destination, d.destinationLeaves, d.originLeaves, destinationRows);
        originSide.get();
        KeyDifferences& diff = out[t];
        for (auto& [text, rows] : originRows) {
            const auto other = destinationRows.find(text);
            if (other == destinationRows.end()) {
                diff.missing.push_back(rows.front().key);
                continue;
            }
            auto hashes = [](const std::vector<LeafRow>& r) {
                std::vector<long long> h;
                for (const LeafRow& l : r)
                    h.push_back(l.hash);
                std::sort(h.begin(), h.end());
                return h;
            };
            if (hashes(rows) != hashes(other->second))
                diff.changed.push_back(rows.front().key);
        }
        for (auto& [text, rows] : destinationRows)
            if (!originRows.count(text))
                diff.extra.push_back(rows.front().key);
    }
    return out;
}

} // namespace envio
