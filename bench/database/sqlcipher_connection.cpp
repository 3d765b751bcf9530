/*
 * Opens a keyed SQLCipher database through the SQLite C API and runs SQL on it, as whole scripts,
 * single-number queries or prepared statements. A failed open leaves the connection's handle null;
 * Execute, QueryInteger and the PreparedStatement constructor test for that before they use it. A
 * PreparedStatement borrows the connection's handle, so it must be destroyed before the
 * connection: sqlite3_close refuses to close while statements are unfinalised.
 */
#include "bench/database/sqlcipher_connection.h"

#include <cstdio>
#include <filesystem>

namespace dvr::bench {

SqlcipherConnection::SqlcipherConnection(const std::string& path, const std::string& password, int flags) {
  sqlite3* handle = nullptr;
  // The order matters: sqlite3_key accepts a wrong password without complaint, and only the first
  // read, here of sqlite_master, has to decrypt a page and so fails.
  if (!std::filesystem::exists(path) || sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK ||
      sqlite3_key(handle, password.data(), static_cast<int>(password.size())) != SQLITE_OK ||
      sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), handle != nullptr ? sqlite3_errmsg(handle) : "");
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here; closing
    // null does nothing.
    sqlite3_close(handle);
    return;
  }
  handle_ = handle;
}

SqlcipherConnection::~SqlcipherConnection() { sqlite3_close(handle_); }

bool SqlcipherConnection::Execute(const std::string& statements) const {
  char* message = nullptr;
  if (handle_ != nullptr && sqlite3_exec(handle_, statements.c_str(), nullptr, nullptr, &message) == SQLITE_OK) {
    return true;
  }
  std::fprintf(stderr, "failed: %s: %s\n", statements.c_str(), message != nullptr ? message : "not open");
  sqlite3_free(message);
  return false;
}

long long SqlcipherConnection::QueryInteger(const std::string& statement) const {
  sqlite3_stmt* prepared = nullptr;
  if (handle_ == nullptr || sqlite3_prepare_v2(handle_, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    return -1;
  }
  const long long value = sqlite3_step(prepared) == SQLITE_ROW ? sqlite3_column_int64(prepared, 0) : -1;
  sqlite3_finalize(prepared);
  return value;
}

PreparedStatement::PreparedStatement(const SqlcipherConnection& connection, const char* statement) {
  if (connection.handle() == nullptr ||
      sqlite3_prepare_v2(connection.handle(), statement, -1, &statement_, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot prepare %s\n", statement);
    statement_ = nullptr;
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

bool PreparedStatement::Run() const {
  const bool done = sqlite3_step(statement_) == SQLITE_DONE;
  // Resetting makes the statement ready for another row, and clearing turns its parameters back to
  // NULL, so callers bind each of them before every Run.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  return done;
}

}  // namespace dvr::bench
