#pragma once

#include "db/Column.h"
#include "replication/CopyRules.h"
#include "replication/VerifiedTables.h"

#include <optional>
#include <string>
#include <vector>

namespace envio {

// The SQL with which each server digests its side of a replicated table: a text per row that both sides
// build alike, so that a row the destination holds exactly as the appliers would write it gives the same text
// on both servers, and the hashes of those texts.
//
// Each copied column is rendered as the destination holds it: on the origin's side the value goes through
// what the copy does to it (an amount rounded to four decimals, halves to the even neighbour; NULL as 0 or as
// the empty text; a text cut to the destination's size; a number rescaled to the destination's scale) and is
// then written as the destination's column would be. Texts are compared without their trailing blanks, and
// NULL and the empty text are the same text, as are a NULL picture and an empty one. A column whose copy the
// server cannot reproduce is rendered as it is; rows that then differ only there are told apart by the exact
// comparison of the rows themselves.

// The SQL expressions of one side of one table.
struct TableDigestSql {
    std::string table;                 // the table's name as written in statements
    std::vector<std::string> keyParts; // each key column as text, in the table's key order
    std::string keyText;               // the key columns' texts joined
    std::string rowHash;               // HASH() of the key text and the row's text
    std::vector<std::string> columns;  // each copied column's text, in the order of the copy
};

// The expressions of both sides of `table`, from the columns each side describes (dialect 3). Nothing when a
// side lacks a key column.
struct TableDigestPair {
    TableDigestSql origin;
    TableDigestSql destination;
};
std::optional<TableDigestPair> digestSql(const VerifiedTable& table, const std::vector<Column>& origin,
                                         const std::vector<Column>& destination);

// Bucket of a key at a level: its key hash modulo kBucketBase to the power of the level.
constexpr long long kBucketBase = 61;
long long bucketModulus(int level);

// One table digested at one level: its rows grouped by bucket (the whole table at level 0), limited to the
// buckets of the level above listed in `within` when it is not empty.
struct DigestRequest {
    const TableDigestSql* sql = nullptr;
    int tag = 0; // returned with each of the table's buckets
    int level = 0;
    std::vector<long long> within;
};

// One statement that digests several tables: rows of (tag, bucket, rows, three sums of hash parts), one per
// non-empty bucket, buckets in ascending order within each table. Every row's hash is computed once.
std::string digestStatement(const std::vector<DigestRequest>& requests);

// The key of every row of the given buckets (at `level`; level 0: the whole table) with its hash: (key text,
// key parts..., hash). Without `hashes` the hash is 0: the keys of buckets the other side lacks.
std::string rowsStatement(const TableDigestSql& sql, int level, const std::vector<long long>& buckets,
                          bool hashes = true);

} // namespace envio
