// The SQLCipher connection of Keepbook and its prepared statements.
//
// Threads: a Connection is not locked by itself beyond SQLite's own
// serialisation; the library state's guard is held around every use of it
// and of the statements it hands out (library_state.h).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "database/statement_gate.h"

namespace keepbook {

// The longest statement a host may pass to DBExecuteSQL or DBOpenTable.
inline constexpr std::size_t kMaxStatementLength = 1023;

// A value bound to a ? parameter: NULL, a whole number or a text (bound byte
// for byte, not validated as UTF-8).
using BoundValue = std::variant<std::monostate, int64_t, std::string_view>;

// A text that may be absent, bound as NULL when it is.
inline BoundValue TextOrNull(const std::optional<std::string>& text) {
  if (!text) return std::monostate{};
  return std::string_view(*text);
}

// A prepared statement ready to run once: bound on creation, reset and
// cleared of its bindings when it goes away. Cached statements are borrowed,
// host statements are owned. A host statement keeps its connection's
// authorizer set to its access until it goes away, so that SQLite's
// re-preparing of it while it runs is checked the same.
class StatementRun {
 public:
  StatementRun(sqlite3_stmt* statement, bool owned, const std::vector<BoundValue>& parameters,
               std::optional<HostAccess>* host_access = nullptr);
  ~StatementRun();
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  bool is_valid() const { return statement_ != nullptr; }
  sqlite3_stmt* handle() const { return statement_; }
  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Steps to the end; true when it got there without an error.
  bool RunToEnd();

 private:
  sqlite3_stmt* statement_;
  bool owned_;
  std::optional<HostAccess>* host_access_;  // cleared on destruction; nullptr for the library's own
};

class Connection {
 public:
  // Opens the database file at path keyed with password and proves it
  // usable: the library in use is SQLCipher ("PRAGMA cipher_version"
  // answers) and a first read succeeds (a wrong key shows only there); the
  // busy time-out is in force before that read. path must name an existing,
  // non-empty regular file, and nothing else is opened (not "", ":memory:"
  // or a URI). nullptr otherwise. No file is ever created, not even by a
  // later ATTACH. When the log's index file cannot be had (a full disk), the
  // index is kept in the connection's memory instead, and the file stays
  // locked against other processes until the connection closes.
  static std::unique_ptr<Connection> Open(const std::string& path, const std::string& password);
  // Checkpoints the write-ahead log into the file (and empties it) before
  // closing, so that the file alone holds every commit.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Switches the file to the write-ahead log (kept in the file) and this
  // connection to the settings of durability.h. False when the file stays
  // in its journal mode; it is usable all the same.
  bool UseWriteAheadLog();
  // A statement of the library's own, prepared once and kept for the life of
  // the connection. Invalid when it cannot be prepared.
  StatementRun Cached(std::string_view statement, const std::vector<BoundValue>& parameters = {});
  // One statement passed by the host, through the gate of
  // statement_gate.h: at most kMaxStatementLength characters, exactly one
  // statement (anything after it but blanks and comments is refused, and it
  // is never prepared), and only what access allows. Invalid otherwise.
  // Only one host statement may exist at a time.
  StatementRun Host(const char* statement, HostAccess access);
  // A statement built by the library around a name from the host (an
  // already quoted identifier), through the same gate with
  // HostAccess::kExecute.
  StatementRun Single(std::string_view statement);
  // Runs a cached statement to its end.
  bool Execute(std::string_view statement, const std::vector<BoundValue>& parameters = {});

  sqlite3* handle() const { return handle_; }

 private:
  explicit Connection(sqlite3* handle);
  StatementRun PrepareGated(std::string_view statement, HostAccess access);
  static int Authorize(void* connection, int action, const char* first, const char* second, const char* database,
                       const char* trigger);

  sqlite3* handle_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  // The access of the host statement alive now; none while the library runs
  // its own statements, which the authorizer lets through.
  std::optional<HostAccess> host_access_;
};

// BEGIN IMMEDIATE on creation (the write lock at once, so that a writer in
// another process cannot deadlock it later); ROLLBACK on destruction unless Commit succeeded.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool is_open() const { return open_; }
  bool Commit();

 private:
  Connection& connection_;
  bool open_;
};

}  // namespace keepbook
