#include "database/compaction.h"

#include <cstdint>
#include <filesystem>
#include <optional>

#include "database/connection.h"
#include "database/scratch_claim.h"
#include "platform/files.h"

namespace keepbook {
namespace {

// The files SQLite keeps beside a database in write-ahead-log mode.
constexpr const char* kLogSuffixes[] = {"-wal", "-shm"};

// A number the connection's main database reports through a PRAGMA; 0 when
// it gives none.
int64_t PragmaNumber(Connection& connection, const char* pragma) {
  StatementRun count = connection.Cached(pragma);
  return count.Step() == SQLITE_ROW ? sqlite3_column_int64(count.handle(), 0) : 0;
}

std::optional<std::filesystem::perms> Permissions(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return std::nullopt;
  return status.permissions() & std::filesystem::perms::mask;
}

// Exports the connection's database into the empty scratch file; false when
// anything fails.
bool ExportInto(Connection& connection, const std::string& scratch) {
  // Without a KEY clause the attached file is keyed with the main
  // database's password, and SQLCipher derives its key only once.
  if (!connection.Execute("ATTACH DATABASE ? AS keepbook_compaction", {std::string_view(scratch)})) return false;
  const bool exported = connection.Execute("SELECT sqlcipher_export('keepbook_compaction')");
  const bool detached = connection.Execute("DETACH DATABASE keepbook_compaction");
  return exported && detached;
}

// True when no write-ahead log or shared-memory file lies beside the
// database: every commit is in the file itself and no other connection uses
// it, so the file may be replaced.
bool StandsAlone(const std::string& database) {
  std::error_code error;
  for (const char* suffix : kLogSuffixes) {
    if (std::filesystem::exists(database + suffix, error) || error) return false;
  }
  return true;
}

}  // namespace

void CompactDatabase(const std::string& source, const std::string& scratch, const std::string& password) {
  // The copy that replaces the source takes over the scratch file's
  // permissions.
  const std::optional<std::filesystem::perms> permissions = Permissions(source);
  if (!permissions) return;
  const std::unique_ptr<ScratchClaim> claim = ScratchClaim::Take(scratch, *permissions);
  if (!claim) return;
  std::unique_ptr<Connection> connection = Connection::Open(source, password);
  // A file without free pages is compact already; copying it would only
  // cost time.
  if (!connection || PragmaNumber(*connection, "PRAGMA page_count") == 0 ||
      PragmaNumber(*connection, "PRAGMA freelist_count") == 0) {
    return;
  }
  const bool exported = ExportInto(*connection, scratch);
  // Closing checkpoints the source's log into it; the log and its index go
  // away with the last connection. Any that remain belong to a connection
  // elsewhere, and the file is not replaced under it.
  connection.reset();
  if (exported && StandsAlone(source) && StandsAlone(scratch)) platform::CopyFile(scratch.c_str(), source.c_str());
}

}  // namespace keepbook
