// dvrhost devices: the address book, and adding a device to it.
#include <iostream>
#include <string>
#include <vector>

#include "keepbook.h"
#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/commands.h"
#include "reference/host/database_session.h"
#include "reference/host/login_options.h"
#include "reference/dvrhost/text_table.h"

namespace dvr::host {

namespace {

const std::vector<std::string> kShownColumns = {"ID", "IpAddress", "Port", "UserName", "Password"};

}  // namespace

ExitCode ListDevices(const CommandContext& context) {
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  const nlohmann::json rows = database.ReadTable(*FindTable("addressbook"));
  if (context.json) {
    std::cout << rows.dump(2) << '\n';
  } else {
    PrintTable(std::cout, kShownColumns, rows);
  }
  return ExitCode::kOk;
}

ExitCode AddDevice(const CommandContext& context, const DeviceLogin& login) {
  LoginParams params = login.Params();
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  if (database.api().DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &params) != 1) {
    throw HostError(ExitCode::kFailure, "the address book did not take " + login.address);
  }
  if (context.json) {
    std::cout << nlohmann::json{{"added", login.address}, {"port", login.port}}.dump() << '\n';
  } else {
    std::cout << "added " << login.address << ':' << login.port << '\n';
  }
  return ExitCode::kOk;
}

}  // namespace dvr::host
