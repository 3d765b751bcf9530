// The address book of the database (Keepbook's "addressbook" table) as the
// device list shows it. Passwords are sealed by the library when a row is
// added and read back in clear through its cursor. Called on the thread that
// opened the database.
//
// A generic stream camera (RTSP or HTTP MJPEG) has a row like any device,
// holding its URL's host and port (and its user name and sealed password),
// so that the event log, the tiles and dvrhost --device name it by that
// address. The table has no column for the URL itself: the viewer keeps it
// in its own settings ("stream-cameras/HOST:PORT"), which is why one
// address:port names one device. A URL never holds a user part, so the
// settings hold no secret.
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
