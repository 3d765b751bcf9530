/*
 * Turns a schema script into a keyed SQLCipher database file. BuildDatabase loads the script into
 * memory, clears the output path and hands over to Fill, which opens, keys, checks, populates and
 * stamps the database in that order. The first step to fail sets the error text and ends the run,
 * and BuildDatabase then deletes the partial file.
 */
#include "tools/database_builder.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tools {
namespace {

bool ReadSchema(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  *text = contents.str();
  // An empty schema file still counts as read; the build then stops in StoreVersion, because no
  // dbversion table exists to prepare against.
  return !file.bad();
}

// Owns one connection; closes it on every path.
class Database {
 public:
  // SQLite usually hands back a handle even when opening fails, so it needs closing then too;
  // closing null does nothing.
  ~Database() { sqlite3_close(handle_); }
  bool Create(const std::string& path) {
    return sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  }
  sqlite3* handle() const { return handle_; }
  std::string LastError() const { return sqlite3_errmsg(handle_); }

 private:
  sqlite3* handle_ = nullptr;
};

// True when the linked library is SQLCipher: a plain SQLite does not answer
// "PRAGMA cipher_version" and would write the file in the clear.
bool IsSqlCipher(sqlite3* database) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, "PRAGMA cipher_version", -1, &statement, nullptr) != SQLITE_OK) return false;
  const bool answered = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  return answered;
}

// Only updates, so the schema must already have created dbversion and inserted its row.
bool StoreVersion(sqlite3* database, int version) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, "UPDATE dbversion SET version = ?", -1, &statement, nullptr) != SQLITE_OK) {
    return false;
  }
  sqlite3_bind_int(statement, 1, version);
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  return done;
}

bool Fill(const std::string& schema, const std::string& output_path, int version, const std::string& password,
          std::string* error) {
  Database database;
  if (!database.Create(output_path)) {
    *error = "cannot create " + output_path;
    return false;
  }
  // The key has to be set before any statement touches the file, or SQLCipher could not encrypt it
  // from the first page.
  if (password.empty() ||
      sqlite3_key(database.handle(), password.data(), static_cast<int>(password.size())) != SQLITE_OK) {
    *error = "cannot key the database";
    return false;
  }
  if (!IsSqlCipher(database.handle())) {
    *error = "the SQLite library in use is not SQLCipher";
    return false;
  }
  if (sqlite3_exec(database.handle(), schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = "schema: " + database.LastError();
    return false;
  }
  if (!StoreVersion(database.handle(), version)) {
    *error = "dbversion: " + database.LastError();
    return false;
  }
  return true;
}

}  // namespace

bool BuildDatabase(const std::string& schema_path, const std::string& output_path, int version,
                   const std::string& password, std::string* error) {
  std::string schema;
  if (!ReadSchema(schema_path, &schema)) {
    *error = "cannot read " + schema_path;
    return false;
  }
  std::remove(output_path.c_str());
  if (Fill(schema, output_path, version, password, error)) return true;
  // Fill has returned, so its Database is destroyed and the connection closed before the delete;
  // Windows refuses to remove an open file.
  std::remove(output_path.c_str());
  return false;
}

}  // namespace tools
