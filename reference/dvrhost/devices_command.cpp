// dvrhost devices: the address book, and adding a device to it.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "keepbook.h"
#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/database_session.h"
#include "reference/dvrhost/login_options.h"
#include "reference/dvrhost/text_table.h"

namespace dvr::host {

namespace {

const std::vector<std::string> kShownColumns = {"ID", "IpAddress", "Port", "UserName", "Password"};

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

}  // namespace

void AddDevicesCommand(CLI::App& app, CommandContext& context) {
  CLI::App* command = app.add_subcommand("devices", "Show the address book, or add a device to it");
  command->callback([&context] {
    if (!context.action) context.action = [&context] { return ListDevices(context); };
  });
  CLI::App* add = command->add_subcommand("add", "Add a device to the address book (its password is stored encrypted)");
  auto login = std::make_shared<DeviceLogin>();
  AddLoginOptions(*add, *login);
  add->callback([&context, login] { context.action = [&context, login] { return AddDevice(context, *login); }; });
}

}  // namespace dvr::host
