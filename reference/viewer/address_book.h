// The address book of the database (Keepbook's "addressbook" table) as the
// device list shows it. Passwords are sealed by the library when a row is
// added and read back in clear through its cursor. Called on the thread that
// opened the database.
#pragma once

#include <vector>

#include "reference/host/database_session.h"
#include "reference/host/login_options.h"

namespace dvr::viewer {

struct BookEntry {
  int id = 0;
  host::DeviceLogin login;
};

class AddressBook {
 public:
  explicit AddressBook(host::DatabaseSession& database) : database_(database) {}

  std::vector<BookEntry> Entries() const;
  // Throws HostError when a field does not fit or the library refuses the row.
  void Add(const host::DeviceLogin& login);
  // False when the row could not be deleted.
  bool Remove(int id);
  // The row replaced by a new one (so that the password is sealed again).
  void Replace(int id, const host::DeviceLogin& login);

 private:
  host::DatabaseSession& database_;
};

}  // namespace dvr::viewer
