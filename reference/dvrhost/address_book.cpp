#include "reference/dvrhost/address_book.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "keepbook.h"
#include "reference/host/exit_codes.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

constexpr const char kNamesFile[] = "dvrhost-device-names.json";
// Wider than any text column of the address book.
constexpr std::size_t kTextCapacity = 512;

std::string TextItem(const KeepbookApi& api, const char* column) {
  std::vector<char> text(kTextCapacity, '\0');
  if (api.DBGetStrItem(column, text.data()) == 0) return {};
  text.back() = '\0';
  return text.data();
}

// The names file: [{"name": ..., "address": ..., "port": ...}, ...]; an empty
// list when there is none yet.
nlohmann::json ReadNames(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return nlohmann::json::array();
  std::ifstream in(path);
  const nlohmann::json names = nlohmann::json::parse(in, nullptr, false);
  if (!names.is_array()) throw HostError(ExitCode::kFailure, "the device names in " + path + " do not read as JSON");
  return names;
}

}  // namespace

std::string AddressText(const DeviceLogin& login) { return login.address + ":" + std::to_string(login.port); }

AddressBook::AddressBook(DatabaseSession& database)
    : database_(database), names_file_((fs::path(database.path()).parent_path() / kNamesFile).string()) {
  Read();
}

void AddressBook::Read() {
  entries_.clear();
  const KeepbookApi& api = database_.api();
  const int count = api.DBOpenTable("SELECT * FROM addressbook ORDER BY ID");
  for (int row = 0; row < count; ++row) {
    BookEntry entry;
    int port = 0;
    api.DBGetIntItem("ID", &entry.id);
    api.DBGetIntItem("Port", &port);
    entry.login.address = TextItem(api, "IpAddress");
    entry.login.port = static_cast<uint16_t>(port);
    entry.login.user = TextItem(api, "UserName");
    entry.login.password = TextItem(api, "Password");
    entries_.push_back(std::move(entry));
    if (api.DBMoveNext() == 0) break;
  }
  api.DBCloseTable();
  const nlohmann::json names = ReadNames(names_file_);
  for (BookEntry& entry : entries_) {
    entry.name = AddressText(entry.login);
    for (const nlohmann::json& named : names) {
      if (named.value("address", std::string()) == entry.login.address && named.value("port", 0) == entry.login.port) {
        entry.name = named.value("name", entry.name);
      }
    }
  }
}

void AddressBook::WriteNames() const {
  nlohmann::json names = nlohmann::json::array();
  for (const BookEntry& entry : entries_) {
    names.push_back({{"name", entry.name}, {"address", entry.login.address}, {"port", entry.login.port}});
  }
  // Written beside and renamed over: a reader sees the old file or the new one.
  const std::string written = names_file_ + ".new";
  {
    std::ofstream out(written, std::ios::trunc);
    out << names.dump(2) << '\n';
    if (!out) throw HostError(ExitCode::kFailure, "cannot write " + written);
  }
  std::error_code error;
  fs::rename(written, names_file_, error);
  if (error) throw HostError(ExitCode::kFailure, "cannot write " + names_file_ + ": " + error.message());
}

const BookEntry* AddressBook::Find(const std::string& name) const {
  for (const BookEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::vector<std::string> AddressBook::NamesAt(const std::string& address) const {
  std::vector<std::string> names;
  for (const BookEntry& entry : entries_) {
    if (entry.login.address == address) names.push_back(entry.name);
  }
  return names;
}

void AddressBook::CheckFree(const std::string& name, const DeviceLogin& login, const BookEntry* except) const {
  for (const BookEntry& entry : entries_) {
    if (&entry == except) continue;
    if (entry.name == name) throw HostError(ExitCode::kFailure, "the address book already has a device named " + name);
    if (entry.login.address == login.address && entry.login.port == login.port) {
      throw HostError(ExitCode::kFailure, "the address book already has " + AddressText(login) + ", as " + entry.name);
    }
  }
}

void AddressBook::Add(const std::string& name, const DeviceLogin& login) {
  CheckFree(name, login, nullptr);
  LoginParams params = login.Params();
  if (database_.api().DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &params) != 1) {
    throw HostError(ExitCode::kFailure, "the address book did not take " + AddressText(login));
  }
  Read();
  for (BookEntry& entry : entries_) {
    if (entry.login.address == login.address && entry.login.port == login.port) entry.name = name;
  }
  WriteNames();
}

void AddressBook::Remove(const std::string& name) {
  const BookEntry* entry = Find(name);
  if (entry == nullptr) throw HostError(ExitCode::kFailure, "the address book has no device named " + name);
  // The ID is an integer of the row read: nothing of the user's text goes into the statement.
  const std::string statement = "DELETE FROM addressbook WHERE ID = " + std::to_string(entry->id);
  database_.api().DBExecuteSQL(statement.c_str());
  const std::vector<BookEntry> before = entries_;
  Read();
  if (entries_.size() == before.size()) throw HostError(ExitCode::kFailure, "the address book did not remove " + name);
  // Read() named the remaining rows from the file; the file still lists the removed one.
  WriteNames();
}

void AddressBook::Replace(const std::string& name, const std::string& new_name, const DeviceLogin& login) {
  const BookEntry* entry = Find(name);
  if (entry == nullptr) throw HostError(ExitCode::kFailure, "the address book has no device named " + name);
  CheckFree(new_name, login, entry);
  const int old_id = entry->id;
  // The new row first: when the database does not take it, the old one stays.
  LoginParams params = login.Params();
  if (database_.api().DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &params) != 1) {
    throw HostError(ExitCode::kFailure, "the address book did not take " + AddressText(login));
  }
  const std::string statement = "DELETE FROM addressbook WHERE ID = " + std::to_string(old_id);
  database_.api().DBExecuteSQL(statement.c_str());
  Read();
  for (BookEntry& row : entries_) {
    if (row.login.address == login.address && row.login.port == login.port) row.name = new_name;
  }
  WriteNames();
}

}  // namespace dvr::host
