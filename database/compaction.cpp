#include "database/compaction.h"

#include "database/connection.h"
#include "platform/files.h"

namespace keepbook {
namespace {

// Exports source into the new scratch file; false when anything fails. The
// connection is closed on return, so the source file is free to replace.
bool ExportInto(const std::string& source, const std::string& scratch, const std::string& password) {
  std::unique_ptr<Connection> connection = Connection::Open(source, password);
  if (!connection) return false;
  if (!connection->Execute("ATTACH DATABASE ? AS keepbook_compaction KEY ?",
                           {std::string_view(scratch), std::string_view(password)})) {
    return false;
  }
  const bool exported = connection->Execute("SELECT sqlcipher_export('keepbook_compaction')");
  const bool detached = connection->Execute("DETACH DATABASE keepbook_compaction");
  return exported && detached;
}

// True when the scratch file opens with the password as a database.
bool IsReadable(const std::string& scratch, const std::string& password) {
  return Connection::Open(scratch, password) != nullptr;
}

}  // namespace

void CompactDatabase(const std::string& source, const std::string& scratch, const std::string& password) {
  if (platform::FileExists(scratch.c_str()) || !platform::FileExists(source.c_str())) return;
  const bool made = ExportInto(source, scratch, password) && platform::FileExists(scratch.c_str()) &&
                    IsReadable(scratch, password);
  if (made) platform::CopyFile(scratch.c_str(), source.c_str());
  platform::DeleteFile(scratch.c_str());
}

}  // namespace keepbook
