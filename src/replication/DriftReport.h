#pragma once

#include "replication/VerifiedTables.h"

#include <QDateTime>
#include <map>
#include <string>
#include <vector>

namespace envio {

// What a check found in one table of one destination. Texts are code-page bytes.
struct TableDrift {
    std::string table;
    long long originRows = 0;
    long long destinationRows = 0;
    std::vector<TableKey> missing; // rows of the origin the destination lacks
    std::vector<TableKey> extra;   // rows of the destination the origin lacks
    std::vector<TableKey>
        different; // rows the destination holds otherwise than the appliers would write them
    std::vector<TableKey> inTransit; // keys that differ and have an event on its way: left to the queue
    // The failure noted on the pending event of an in-transit key the destination refused, by key text.
    std::map<std::string, std::string> refusedInTransit;
    std::string error; // why the table could not be compared; empty when it was

    bool level() const { return error.empty() && missing.empty() && extra.empty() && different.empty(); }
};

// What a check found at one destination.
struct DestinationDrift {
    std::string code;
    std::string name;
    std::string location;
    bool checked = false; // its database was reached and every table read
    std::string error;    // why it was not checked
    std::vector<TableDrift> tables;
    QDateTime checkedAt;

    bool level() const;
    // Its code and name as people read them ("002 Sucursal Norte"; the code alone when it has no name).
    std::string caption() const;
};

// The check's report for programs, as JSON (UTF-8).
std::string driftJson(const std::vector<DestinationDrift>& destinations);
// The check's report for people (UTF-8): per destination and table, the rows of each side and the keys.
std::string driftText(const std::vector<DestinationDrift>& destinations);
// A key as people read it: its values separated by " / ".
std::string keyCaption(const TableKey& key);
// Writes the drift of every destination for the node exporter's textfile collector, whole or not at all.
bool writeDriftMetrics(const std::vector<DestinationDrift>& destinations, const QDateTime& at,
                       const std::string& path);

// Sorts keys as people expect them: numbers by value, codes by their bytes.
void sortKeys(std::vector<TableKey>& keys);

} // namespace envio
