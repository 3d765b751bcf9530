// The address book as dvrhost keeps it: the database's "addressbook" rows
// (address, port, user, password stored protected by Keepbook) and, because
// those rows have no name column, the name of each device in a small file
// beside the database ("dvrhost-device-names.json", name to address and
// port). A device is then used by its name everywhere (--device NAME).
#pragma once

#include <string>
#include <vector>

#include "reference/host/database_session.h"
#include "reference/host/login_options.h"

namespace dvr::host {

struct BookEntry {
  int id = 0;        // the row's ID (Keepbook renumbers them at start-up)
  std::string name;  // "address:port" for a row the names file does not name
  DeviceLogin login;
};

class AddressBook {
 public:
  // Reads the rows and the names; throws HostError when the names file is unreadable.
  explicit AddressBook(DatabaseSession& database);

  const std::vector<BookEntry>& entries() const { return entries_; }
  // The entry called name; nullptr when none is.
  const BookEntry* Find(const std::string& name) const;
  // The names of the entries at address (any port), for the log's rows.
  std::vector<std::string> NamesAt(const std::string& address) const;

  // Each throws HostError (failure) when the change would leave two entries
  // with one name or one address and port, or names no entry, or the
  // database does not take it.
  void Add(const std::string& name, const DeviceLogin& login);
  void Remove(const std::string& name);
  void Replace(const std::string& name, const std::string& new_name, const DeviceLogin& login);

 private:
  void Read();
  void WriteNames() const;
  void CheckFree(const std::string& name, const DeviceLogin& login, const BookEntry* except) const;

  DatabaseSession& database_;
  std::string names_file_;
  std::vector<BookEntry> entries_;
};

// "address:port", the name of an entry that has none.
std::string AddressText(const DeviceLogin& login);

}  // namespace dvr::host
