// DBDllInitial and DBDllClose: the lifecycle of the library state.
#include <mutex>
#include <string>

#include "database/compaction.h"
#include "database/export_guard.h"
#include "database/identifier_upkeep.h"
#include "database/library_state.h"
#include "database/password_setting.h"
#include "database/record_log_upkeep.h"
#include "keepbook.h"

namespace keepbook {
namespace {

std::string TextOrEmpty(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The number in "dbversion" (its first row's "version"), or 0.
int32_t ReadVersion(LibraryState& state) {
  TableCursor& cursor = *state.cursor;
  int32_t version = 0;
  if (cursor.Open(state.connection->Cached("SELECT * FROM dbversion"))) {
    const CellValue* value = cursor.Current("version");
    if (value != nullptr && value->kind == CellKind::kInteger) version = static_cast<int32_t>(value->integer);
  }
  cursor.Close();
  return version;
}

void Initialise(const char* folder, const char* database) {
  if (!CreateState()) return;
  LibraryState& state = *State();
  state.database_path = TextOrEmpty(database);
  const std::string password = DatabasePassword();
  const std::string prefix = TextOrEmpty(folder);
  CompactDatabase(prefix + state.database_path, prefix + kScratchFileName, password);
  state.connection = Connection::Open(state.database_path, password);
  if (!state.connection) return;
  // A file that cannot switch (another connection holds it in its journal
  // mode) is used in the mode it has.
  state.connection->UseWriteAheadLog();
  state.cursor = std::make_unique<TableCursor>();
  {
    std::lock_guard<std::mutex> lock(state.guard);
    state.version = ReadVersion(state);
    // The upkeep runs in one transaction: one commit for all its writes.
    Transaction transaction(*state.connection);
    const NextIdentifiers next = RunIdentifierUpkeep(state);
    RunRecordLogUpkeep(state);
    next.ApplyTo(state.counters, !transaction.is_open() || transaction.Commit());
  }
  state.cursor_lock = std::make_unique<std::binary_semaphore>(1);
}

}  // namespace
}  // namespace keepbook

int DBDllInitial(const char* folder, const char* database) {
  keepbook::Guarded([&] { keepbook::Initialise(folder, database); });
  return 0;
}

void DBDllClose(void) {
  keepbook::Guarded([] { keepbook::DestroyState(); });
}
