// Single-row inserts into "log", each committed on its own as every
// DBAddRecord is: the library's DBAddRecord against one prepared INSERT run
// directly with the same durability settings.
#pragma once

#include <optional>
#include <string>

#include "bench/database/sqlcipher_connection.h"
#include "tests/database/system/keepbook_host.h"

namespace dvr::bench {

// The journal mode and synchronous level of a connection.
struct Durability {
  std::string journal_mode;
  int synchronous = 0;
};

// What a connection of SQLCipher gets on the database the library writes:
// the journal mode stored in the file (a library that switched it to "wal"
// leaves it so) and SQLCipher's default synchronous level. The library's
// cursor runs only read-only statements, so its own connection cannot be
// asked; the library links the same SQLCipher, so the defaults are the same.
// nullopt when the file cannot be read.
std::optional<Durability> StoredDurability(const std::string& database, const std::string& password);

// Seconds that rows DBAddRecord kind 1 calls take on the library's open
// database; negative when a row is not written.
double LibraryInsertSeconds(const dvr::test::KeepbookExports& keepbook, int rows);

// One connection of its own with the durability given and one prepared
// INSERT of a "log" row with the values DBAddRecord kind 1 writes.
class RawInserter {
 public:
  RawInserter(const std::string& database, const std::string& password, const Durability& durability);
  bool ok() const { return ok_; }
  // Seconds that rows inserts take; negative on failure.
  double InsertSeconds(int rows);

 private:
  SqlcipherConnection connection_;
  PreparedStatement insert_;
  bool ok_ = false;
  int next_id_ = 1;
};

}  // namespace dvr::bench
