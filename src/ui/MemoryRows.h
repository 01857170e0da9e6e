#pragma once

#include "db/Connection.h"
#include "db/FieldLayout.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "db/Rehearsal.h"
#include "db/StagedDataset.h"

#include <string>
#include <vector>

namespace envio {

// Rows the program made itself (a check's findings), shown through a staged dataset as the grids show a
// database's rows: the dataset reads them from memory, through a connection that is never attached.
class MemoryRows {
public:
    MemoryRows(const std::string& name, std::vector<FieldDef> fields);
    MemoryRows(const MemoryRows&) = delete;
    MemoryRows& operator=(const MemoryRows&) = delete;

    // Shows these rows (values in the order of the fields), the dataset opened anew.
    void show(std::vector<std::vector<Value>> rows);
    StagedDataset& dataset() { return dataset_; }

private:
    std::string statement_;
    std::vector<Column> columns_;
    Connection connection_;
    ReadStore store_{ReadStore::OnMiss::NoteAndRefuse, true};
    Query query_;
    Provider provider_;
    StagedDataset dataset_;
};

} // namespace envio
