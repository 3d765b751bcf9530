// dvrhost devices: the address book by name; adding, removing and editing
// its devices.
#include <iostream>
#include <string>
#include <vector>

#include "reference/dvrhost/address_book.h"
#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/commands.h"
#include "reference/host/database_session.h"
#include "reference/dvrhost/device_address.h"
#include "reference/host/login_options.h"
#include "reference/dvrhost/text_table.h"

namespace dvr::host {

namespace {

// These must match the keys of the rows ListDevices() builds.
const std::vector<std::string> kShownColumns = {"ID", "Name", "IpAddress", "Port", "UserName", "Password"};

// The verb doubles as the JSON key, giving for example {"added": "Door", "address": ..., "port":
// ...}. A null login, as after a removal, leaves address and port out.
void Report(const CommandContext& context, const char* done, const std::string& name, const DeviceLogin* login) {
  if (context.json) {
    nlohmann::json out{{done, name}};
    if (login != nullptr) out.update({{"address", login->address}, {"port", login->port}});
    std::cout << out.dump() << '\n';
  } else {
    std::cout << done << ' ' << name << (login != nullptr ? " (" + AddressText(*login) + ")" : "") << '\n';
  }
}

}  // namespace

ExitCode ListDevices(const CommandContext& context) {
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  const AddressBook book(database);
  nlohmann::json rows = nlohmann::json::array();
  for (const BookEntry& entry : book.entries()) {
    // The password is never shown, only whether one is stored.
    rows.push_back({{"ID", entry.id},
                    {"Name", entry.name},
                    {"IpAddress", entry.login.address},
                    {"Port", entry.login.port},
                    {"UserName", entry.login.user},
                    {"Password", entry.login.password.empty() ? "" : "(stored)"}});
  }
  if (context.json) {
    std::cout << rows.dump(2) << '\n';
  } else {
    PrintTable(std::cout, kShownColumns, rows);
  }
  return ExitCode::kOk;
}

ExitCode AddDevice(const CommandContext& context, const std::string& name, const DeviceLogin& login) {
  login.Params();  // every field fits, before the database opens
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  AddressBook book(database);
  // A device added without a name is filed under its address text, and that is also the name
  // reported.
  const std::string chosen = name.empty() ? AddressText(login) : name;
  book.Add(chosen, login);
  Report(context, "added", chosen, &login);
  return ExitCode::kOk;
}

ExitCode RemoveDevice(const CommandContext& context, const std::string& name) {
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  AddressBook book(database);
  book.Remove(name);
  Report(context, "removed", name, nullptr);
  return ExitCode::kOk;
}

// Works on a copy of the stored login: the given fields are laid over it, the result is checked,
// and only then does Replace() change the book. An error on the way leaves the entry untouched.
ExitCode EditDevice(const CommandContext& context, const DeviceEdit& edit) {
  DatabaseSession database(context.Libraries(), context.UserDatabase());
  AddressBook book(database);
  const BookEntry* entry = book.Find(edit.name);
  if (entry == nullptr) throw HostError(ExitCode::kFailure, "the address book has no device named " + edit.name);
  DeviceLogin login = entry->login;
  if (edit.address) {
    login.address = *edit.address;
    const std::string problem = SplitAddress(login, edit.port.has_value());
    if (!problem.empty()) throw HostError(ExitCode::kBadArguments, problem);
  }
  // An absent option keeps the stored value, whereas one given as empty text overwrites it.
  if (edit.port) login.port = *edit.port;
  if (edit.user) login.user = *edit.user;
  if (edit.password) login.password = *edit.password;
  // Checked after all the edits, so the limits apply to the combined login and not just to the
  // changed fields.
  login.Params();
  // Without a new name the old one is kept. It is copied out of the entry before Replace() changes
  // the book that entry points into.
  const std::string name = edit.new_name.value_or(entry->name);
  book.Replace(edit.name, name, login);
  Report(context, "changed", name, &login);
  return ExitCode::kOk;
}

}  // namespace dvr::host
