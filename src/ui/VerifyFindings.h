#pragma once

#include "db/FieldLayout.h"
#include "db/Value.h"
#include "replication/DriftReport.h"

#include <vector>

namespace envio {

// What a check found, as the rows of the two grids of its window: per destination and table, the rows on each
// side and how many keys differ by kind; and every key that differs, with its kind and the note of its event.
std::vector<FieldDef> findingsByTableFields();
std::vector<std::vector<Value>> findingsByTable(const std::vector<DestinationDrift>& found);
std::vector<FieldDef> findingsByKeyFields();
std::vector<std::vector<Value>> findingsByKey(const std::vector<DestinationDrift>& found);

// What the window says of one destination: "002 Sucursal Norte: igual al origen", or why it was not checked.
QString findingCaption(const DestinationDrift& d);

} // namespace envio
