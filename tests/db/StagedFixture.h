/*
 * Test fixture that builds a company database from two schema scripts, adds three REPLICA_PRECIOS
 * rows and opens a company connection to it. SetUp must run before any helper, since the helpers
 * use db and conn. rowsOf turns any dataset into pipe-joined strings so tests can compare them.
 */
#pragma once

#include "StagedTestUtil.h"

#include <memory>
#include <string>
#include <vector>

namespace envio::test {

// A company database with three destination entries, two document types, pending events and typed rows.
class StagedBase : public RegionalFormats {
protected:
    void SetUp() override {
        RegionalFormats::SetUp();
        db = std::make_unique<TestDatabase>(std::vector<std::string>{"types.sql", "company.sql"});
        // Row 2 leaves its third column null, so tests also get an entry without that value.
        db->run("insert into REPLICA_PRECIOS values (1, 'Norte', 'srv1', '001');"
                "insert into REPLICA_PRECIOS values (2, 'Sur', null, '002');"
                "insert into REPLICA_PRECIOS values (3, 'Este', 'srv3', '003');");
        conn = companyConnection(*db);
    }

    // Rows 2 and 4 differ only in letter case, and row 4 has a null C_INTEGER.
    void seedTypes() {
        db->run(
            "insert into ALLTYPES (ID, C_INTEGER, C_VARCHAR, C_REQUIRED) values (1, 7, 'pera', 'a');"
            "insert into ALLTYPES (ID, C_INTEGER, C_VARCHAR, C_REQUIRED) values (2, 3, 'Manzana', 'b');"
            "insert into ALLTYPES (ID, C_INTEGER, C_VARCHAR, C_REQUIRED) values (3, 9, 'uva', 'c');"
            "insert into ALLTYPES (ID, C_INTEGER, C_VARCHAR, C_REQUIRED) values (4, null, 'manzana', 'd');");
    }

    std::unique_ptr<Staged> destinationList() {
        return std::make_unique<Staged>(*conn, "Creplicac", "SELECT * FROM REPLICA_PRECIOS", false,
                                        destinationListFields());
    }

    // The column values of every row, in the dataset's current order.
    static std::vector<std::string> rowsOf(StagedDataset& ds, const std::vector<std::string>& fields) {
        std::vector<std::string> out;
        // Rewinds the dataset first and leaves it at eof afterwards.
        for (ds.first(); !ds.eof(); ds.next()) {
            std::string line;
            for (const std::string& f : fields) {
                if (!line.empty())
                    line += "|";
                // A null prints as "<null>", so it cannot be confused with an empty string.
                line += ds.fieldByName(f).isNull() ? "<null>" : ds.fieldByName(f).AsString();
            }
            out.push_back(line);
        }
        return out;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

} // namespace envio::test
