#include "database/compaction.h"

#include <cstdint>

#include "database/connection.h"
#include "platform/files.h"

namespace keepbook {
namespace {

// A number the connection's main database reports through a PRAGMA; 0 when
// it gives none.
int64_t PragmaNumber(Connection& connection, const char* pragma) {
  StatementRun count = connection.Cached(pragma);
  return count.Step() == SQLITE_ROW ? sqlite3_column_int64(count.handle(), 0) : 0;
}

// Exports source into the new scratch file; false when anything fails. The
// connection is closed on return, so the source file is free to replace.
bool ExportInto(const std::string& source, const std::string& scratch, const std::string& password) {
  // May create, so that ATTACH can make the scratch file; the source itself
  // is opened only when it is an existing, non-empty file.
  std::unique_ptr<Connection> connection = Connection::Open(source, password, Connection::Files::kMayCreate);
  if (!connection || PragmaNumber(*connection, "PRAGMA page_count") == 0) return false;
  // A file without free pages is compact already; copying it would only
  // cost time.
  if (PragmaNumber(*connection, "PRAGMA freelist_count") == 0) return false;
  // Without a KEY clause the attached file is keyed with the main
  // database's password, and SQLCipher derives its key only once.
  if (!connection->Execute("ATTACH DATABASE ? AS keepbook_compaction", {std::string_view(scratch)})) return false;
  const bool exported = connection->Execute("SELECT sqlcipher_export('keepbook_compaction')");
  const bool detached = connection->Execute("DETACH DATABASE keepbook_compaction");
  return exported && detached;
}

}  // namespace

void CompactDatabase(const std::string& source, const std::string& scratch, const std::string& password) {
  if (platform::FileExists(scratch.c_str()) || !platform::FileExists(source.c_str())) return;
  const bool made = ExportInto(source, scratch, password) && platform::FileExists(scratch.c_str());
  if (made) platform::CopyFile(scratch.c_str(), source.c_str());
  platform::DeleteFile(scratch.c_str());
}

}  // namespace keepbook
