#pragma once

#include "replication/DigestSql.h"
#include "replication/VerifiedTables.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace envio {

class Connection;

// The digest of one bucket of a table: its rows and three sums of parts of their hashes (each part small
// enough that a sum over any table stays within 63 bits).
struct BucketDigest {
    long long rows = 0;
    long long sum1 = 0;
    long long sum2 = 0;
    long long sum3 = 0;
    bool operator==(const BucketDigest&) const = default;
};
using TableBuckets = std::map<long long, BucketDigest>;

// Runs a digest statement; the buckets of each request, by its tag.
std::map<int, TableBuckets> readDigests(Connection& connection, const std::vector<DigestRequest>& requests);

// The origin's digests of whole tables, which every destination with the same columns asks for alike: read
// once per check and shared between the destinations checked at the same time.
class SharedDigests {
public:
    std::map<int, TableBuckets> read(Connection& connection, const std::vector<DigestRequest>& requests);

private:
    std::mutex lock_;
    std::map<std::string, std::map<int, TableBuckets>> kept_;
};

// What the digests of both sides tell of one table: its rows on each side, and the keys whose rows differ.
struct KeyDifferences {
    long long originRows = 0;
    long long destinationRows = 0;
    std::vector<RowKey> missing; // only the origin has rows of the key
    std::vector<RowKey> extra;   // only the destination has
    std::vector<RowKey> changed; // both have, and the texts of their rows differ
};

// Compares tables on the servers: both sides digest each table by buckets of its keys, and only the buckets
// that differ are digested again more finely, down to the keys of their rows. What crosses the link grows
// with the differences, not with the tables. The origin's side of each step runs beside the destination's.
std::vector<KeyDifferences> compareTables(Connection& origin, Connection& destination,
                                          const std::vector<TableDigestPair>& tables, SharedDigests* shared);

} // namespace envio
