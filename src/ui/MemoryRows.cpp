/*
 * Turns the fields into stored-result columns once. Each show then closes the dataset, replaces
 * the read store's only result for the SELECT statement and opens the dataset again. The dataset
 * reads the rows through a connection that serves them from that store.
 */
#include "ui/MemoryRows.h"

namespace envio {

MemoryRows::MemoryRows(const std::string& name, std::vector<FieldDef> fields)
    : statement_("SELECT * FROM " + name), connection_("DBMemoria", ParameterList()),
      query_("Q" + name, connection_), provider_("P" + name, query_, true),
      dataset_("C" + name, provider_, fields) {
    for (const FieldDef& f : fields) {
        Column c;
        c.name = f.name;
        c.type = f.type;
        c.size = f.size;
        columns_.push_back(std::move(c));
    }
    connection_.setReadStore(&store_);
    dataset_.setCommandText(statement_);
}

void MemoryRows::show(std::vector<std::vector<Value>> rows) {
    dataset_.close();
    store_.clear();
    store_.keep(statement_, {}, StoredResult{columns_, std::move(rows)});
    dataset_.setCommandText(statement_);
    dataset_.open();
}

} // namespace envio
