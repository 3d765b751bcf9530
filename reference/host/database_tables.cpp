/*
 * Finds a table's description by exact, case-sensitive name in the constant list.
 */
#include "reference/host/database_tables.h"

namespace dvr::host {

const DatabaseTable* FindTable(std::string_view name) {
  for (const DatabaseTable& table : kDatabaseTables) {
    if (name == table.name) return &table;
  }
  return nullptr;
}

}  // namespace dvr::host
