// The one state of Keepbook: created by DBDllInitial, destroyed by
// DBDllClose; its absence means "not initialised" to every export.
//
// Threads: DBDllInitial and DBDllClose run while no other export runs. After
// that, any thread may call the exports; each holds `guard` while it uses the
// connection, the statement cache, the cursor or the user key. The cursor
// lock is taken before the guard, never after.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

#include "database/connection.h"
#include "database/password_protection.h"
#include "database/table_cursor.h"

namespace keepbook {

// The four tables whose identifiers the library keeps, in the order the
// start-up upkeep renumbers them.
enum class LogTable : std::size_t { kLog, kRecordLog, kAddressBook, kDownloadLog };
inline constexpr std::size_t kLogTableCount = 4;
inline constexpr std::array<const char*, kLogTableCount> kLogTableNames = {"log", "recordlog", "addressbook",
                                                                           "downloadlog"};
inline const char* TableName(LogTable table) { return kLogTableNames[static_cast<std::size_t>(table)]; }

// A value clamped to the range of an identifier.
int32_t ClampIdentifier(int64_t value);

// The next identifier of each log table; taken and increased in one atomic
// step, so concurrent callers never receive the same one.
class IdentifierCounters {
 public:
  IdentifierCounters();
  int32_t Take(LogTable table);
  // Takes the next identifier, or stored_next when that is higher (rows
  // another process added since): the counter moves past the one taken.
  int32_t TakeAtLeast(LogTable table, int32_t stored_next);
  void Set(LogTable table, int32_t next);

 private:
  std::array<std::atomic<int32_t>, kLogTableCount> next_;
};

struct LibraryState {
  std::string database_path;
  std::unique_ptr<Connection> connection;  // absent when opening failed
  std::unique_ptr<TableCursor> cursor;     // absent when opening failed
  // Serialises DBOpenTable; created last by DBDllInitial, absent when opening
  // failed.
  std::unique_ptr<std::binary_semaphore> cursor_lock;
  IdentifierCounters counters;
  int32_t version = 0;  // the number in "dbversion"; written only by DBDllInitial
  std::mutex guard;
  PasswordProtection protection;
};

// The state, or nullptr when the library is not initialised.
LibraryState* State();
// Creates the state; false when it exists already.
bool CreateState();
void DestroyState();

// The state when it has a cursor (the connection opened), else nullptr.
LibraryState* StateWithCursor();

}  // namespace keepbook
