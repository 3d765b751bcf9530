// Keepbook opened on one database file for the life of the object, and its
// tables read through the cursor. Every call is made on the thread that
// made the object (Keepbook's lifecycle and cursor are single-threaded).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "reference/host/database_tables.h"
#include "reference/host/host_libraries.h"

namespace dvr::host {

class DatabaseSession {
 public:
  // Opens database (a path) with the password setting; throws HostError
  // (database not open) when the file is missing or does not open. The
  // library's scratch file goes beside the database. Keepbook holds one
  // database per process: further sessions on the same file share it (the
  // last to go closes it), and one on another file throws.
  DatabaseSession(const std::string& library_folder, const std::string& database);
  ~DatabaseSession();
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

  const KeepbookApi& api() const { return keepbook_.api; }
  // The dlopen handle other libraries bind DBAddRecord and DBExecuteSQL from.
  void* module() const { return keepbook_.library->handle(); }
  const std::string& path() const { return path_; }

  // The table's rows, oldest first, as objects keyed by column name; a cell
  // the library could not read is null.
  nlohmann::json ReadTable(const DatabaseTable& table) const;

 private:
  BoundLibrary<KeepbookApi> keepbook_;
  std::string path_;
};

// A cell of a row ReadTable gave, as text or flag: a missing, null or other
// cell reads as "" or false.
std::string TextCell(const nlohmann::json& row, const char* column);
bool FlagCell(const nlohmann::json& row, const char* column);

// A fresh copy of the shipped database in folder; its path.
std::string CopyDatabase(const std::string& shipped, const std::string& folder);

// The shipped database: beside the dvrhost program (the build tree) or
// <program folder>/../share/dvr-viewer (the installed layout); empty when
// neither exists.
std::string ShippedDatabase();

}  // namespace dvr::host
