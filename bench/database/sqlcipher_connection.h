// One SQLCipher connection of the benchmark's own, used for the plain
// programs the library is measured against and to fill and check databases.
#pragma once

#include <sqlite3.h>

#include <string>

namespace dvr::bench {

class SqlcipherConnection {
 public:
  // Opens the existing file at path with password as the key and reads it
  // once, so that a wrong key shows here; is_open() tells the result. The
  // flags also govern the databases attached later (SQLITE_OPEN_CREATE lets
  // ATTACH make a new file).
  SqlcipherConnection(const std::string& path, const std::string& password, int flags = SQLITE_OPEN_READWRITE);
  ~SqlcipherConnection();
  SqlcipherConnection(const SqlcipherConnection&) = delete;
  SqlcipherConnection& operator=(const SqlcipherConnection&) = delete;

  bool is_open() const { return handle_ != nullptr; }
  sqlite3* handle() const { return handle_; }
  // Runs statements that return no rows; false (and the reason on stderr) on
  // error.
  bool Execute(const std::string& statements) const;
  // The first column of the first row as an integer; -1 on error or no row.
  long long QueryInteger(const std::string& statement) const;

 private:
  sqlite3* handle_ = nullptr;
};

// A prepared statement, finalised with the object.
class PreparedStatement {
 public:
  PreparedStatement(const SqlcipherConnection& connection, const char* statement);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  // Steps a statement that returns no rows to its end and resets it.
  bool Run() const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace dvr::bench
