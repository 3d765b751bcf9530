// dvrhost log: the database's tables through the cursor.
#include <iostream>
#include <string>
#include <vector>

#include "reference/dvrhost/address_book.h"
#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/commands.h"
#include "reference/host/database_session.h"
#include "reference/dvrhost/text_table.h"

namespace dvr::host {

namespace {

constexpr const char kAddressColumn[] = "IP";
constexpr const char kNameColumn[] = "Device";

// The table's columns; beside a device address, the names the address book
// gives that address.
std::vector<std::string> ColumnNames(const DatabaseTable& table) {
  std::vector<std::string> names;
  for (const DatabaseColumn& column : table.columns) {
    names.emplace_back(column.name);
    if (names.back() == kAddressColumn) names.emplace_back(kNameColumn);
  }
  return names;
}

void AddDeviceNames(const AddressBook& book, nlohmann::json& rows) {
  for (nlohmann::json& row : rows) {
    if (!row.contains(kAddressColumn) || !row[kAddressColumn].is_string()) continue;
    std::string names;
    for (const std::string& name : book.NamesAt(row[kAddressColumn].get<std::string>())) {
      names += (names.empty() ? "" : ", ") + name;
    }
    row[kNameColumn] = names;
  }
}

}  // namespace

ExitCode ShowTables(const CommandContext& context, const std::vector<std::string>& tables) {
  const std::vector<std::string> chosen = tables.empty() ? std::vector<std::string>{"log"} : tables;
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  const AddressBook book(database);
  nlohmann::json out = nlohmann::json::object();
  for (const std::string& name : chosen) {
    const DatabaseTable& table = *FindTable(name);
    nlohmann::json rows = database.ReadTable(table);
    AddDeviceNames(book, rows);
    if (!context.json) {
      std::cout << "== " << name << " (" << rows.size() << " rows)\n";
      PrintTable(std::cout, ColumnNames(table), rows);
    }
    out[name] = std::move(rows);
  }
  if (context.json) std::cout << out.dump(2) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
