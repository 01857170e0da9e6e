#pragma once

#include "db/Column.h"

#include <map>
#include <string>
#include <vector>

namespace envio {

class Connection;

// The columns of several tables, in their order, as a select of all their columns would describe them,
// read from the database's system tables in one statement. A table the database lacks is not in the map.
std::map<std::string, std::vector<Column>> describeTables(Connection& connection,
                                                          const std::vector<std::string>& tables);

} // namespace envio
