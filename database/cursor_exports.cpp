// The table cursor exports: DBOpenTable, DBMoveNext, the four readers and
// DBCloseTable.
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "database/export_guard.h"
#include "database/library_state.h"
#include "keepbook.h"

namespace keepbook {
namespace {

// The column whose protected values DBGetStrItem reads back in clear.
constexpr std::string_view kPasswordColumn = "Password";

// Holds the cursor lock, when there is one, for the life of the object.
class CursorLockHold {
 public:
  explicit CursorLockHold(std::binary_semaphore* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->acquire();
  }
  ~CursorLockHold() {
    if (lock_ != nullptr) lock_->release();
  }
  CursorLockHold(const CursorLockHold&) = delete;
  CursorLockHold& operator=(const CursorLockHold&) = delete;

 private:
  std::binary_semaphore* lock_;
};

// Returns the row count, so a table without rows gives 0, while -1 stands for a refused or failed
// statement.
int OpenTable(const char* statement) {
  LibraryState* state = StateWithCursor();
  if (state == nullptr) return -1;
  // Taken before the guard: a caller waiting here for another DBOpenTable holds nothing that the
  // readers need. Locals go in reverse order, so the guard is released first and the cursor lock
  // last.
  CursorLockHold hold(state->cursor_lock.get());
  std::lock_guard<std::mutex> lock(state->guard);
  TableCursor& cursor = *state->cursor;
  // Closed before the new statement is looked at, so a refused statement leaves no table open, not
  // the former one.
  cursor.Close();
  // Declared after the guard, so the statement is finalized and the connection's host access
  // cleared while the guard is still held.
  StatementRun run = state->connection->Host(statement, HostAccess::kRead);
  // The cursor reads; a statement that would change the database is refused
  // before it runs.
  if (!run.is_valid() || sqlite3_stmt_readonly(run.handle()) == 0 || !cursor.Open(std::move(run))) return -1;
  // A plain cast could turn a huge count negative (2147483648 would become -2147483648) and look
  // like a failure.
  if (cursor.row_count() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(cursor.row_count());
}

// Runs reader with the value of column in the current row; 0 when the
// cursor is not ready, at its end, or has no such column.
template <typename Reader>
int ReadCurrent(const char* column, Reader&& reader) {
  LibraryState* state = StateWithCursor();
  // The null test must come before the string_view below, which would measure a null column.
  if (state == nullptr || column == nullptr) return 0;
  std::lock_guard<std::mutex> lock(state->guard);
  const CellValue* value = state->cursor->Current(std::string_view(column));
  if (value == nullptr) return 0;
  // The reader runs with the guard still held, because value points into the cursor and another
  // thread could otherwise close it during the copy.
  return reader(*state, *value);
}

// Copies by size, so a zero byte inside the text does not end the copy. destination must have room
// for text.size() + 1 bytes; the result 1 is passed on as the export's success.
int CopyWhole(const std::string& text, char* destination) {
  std::memcpy(destination, text.data(), text.size());
  destination[text.size()] = '\0';
  return 1;
}

// Text cells alone are accepted: an empty cell gives 0 here, whereas ReadInteger and ReadFlag read
// it as zero with success. The buffer is not written when the result is 0.
int ReadText(const char* column, char* text) {
  if (text == nullptr) return 0;
  return ReadCurrent(column, [&](LibraryState& state, const CellValue& value) {
    if (value.kind != CellKind::kText) return 0;
    if (!SameName(column, kPasswordColumn)) return CopyWhole(value.text, text);
    // When nothing can be revealed, the call fails and the stored form is not handed out in place
    // of the clear text.
    const std::optional<std::string> clear = state.protection.Reveal(value.text);
    return clear ? CopyWhole(*clear, text) : 0;
  });
}

int ReadInteger(const char* column, int* number) {
  if (number == nullptr) return 0;
  return ReadCurrent(column, [&](LibraryState&, const CellValue& value) {
    switch (value.kind) {
      case CellKind::kEmpty:
        *number = 0;
        return 1;
      // True reads as -1 here, while DBGetBoolItem gives 1 for the same cell.
      case CellKind::kBoolean:
        *number = value.integer != 0 ? -1 : 0;
        return 1;
      case CellKind::kInteger:
        // Fails instead of wrapping: 3000000000 returns 0 and leaves *number alone, where a cast
        // would give -1294967296.
        if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max()) {
          return 0;
        }
        *number = static_cast<int>(value.integer);
        return 1;
      // Text and date-times are not converted, so a text cell "12" fails too.
      default:
        return 0;
    }
  });
}

int ReadTime(const char* column, SYSTEMTIME* time) {
  if (time == nullptr) return 0;
  return ReadCurrent(column, [&](LibraryState&, const CellValue& value) {
    // An empty cell fails, which lets the caller tell a missing date from a real one.
    if (value.kind != CellKind::kDateTime) return 0;
    *time = value.time;
    return 1;
  });
}

int ReadFlag(const char* column, unsigned char* flag) {
  if (flag == nullptr) return 0;
  return ReadCurrent(column, [&](LibraryState&, const CellValue& value) {
    if (value.kind == CellKind::kEmpty) {
      *flag = 0;
      return 1;
    }
    // Whole numbers are refused, even 0 and 1; the cell must have been classed as a boolean.
    if (value.kind != CellKind::kBoolean) return 0;
    *flag = value.integer != 0 ? 1 : 0;
    return 1;
  });
}

}  // namespace
}  // namespace keepbook

int DBOpenTable(const char* statement) {
  return keepbook::Guarded(-1, [&] { return keepbook::OpenTable(statement); });
}

// The result 0 covers the end of the rows, a missing state and an exception alike.
int DBMoveNext(void) {
  return keepbook::Guarded(0, [] {
    keepbook::LibraryState* state = keepbook::StateWithCursor();
    if (state == nullptr) return 0;
    std::lock_guard<std::mutex> lock(state->guard);
    return state->cursor->MoveNext() ? 1 : 0;
  });
}

int DBGetStrItem(const char* column, char* text) {
  return keepbook::Guarded(0, [&] { return keepbook::ReadText(column, text); });
}

int DBGetIntItem(const char* column, int* value) {
  return keepbook::Guarded(0, [&] { return keepbook::ReadInteger(column, value); });
}

int DBGetTimeItem(const char* column, SYSTEMTIME* time) {
  return keepbook::Guarded(0, [&] { return keepbook::ReadTime(column, time); });
}

int DBGetBoolItem(const char* column, unsigned char* flag) {
  return keepbook::Guarded(0, [&] { return keepbook::ReadFlag(column, flag); });
}

void DBCloseTable(void) {
  keepbook::Guarded([] {
    keepbook::LibraryState* state = keepbook::StateWithCursor();
    if (state == nullptr) return;
    // The guard is enough here: DBOpenTable gives the cursor lock back when it returns, not when
    // the table is closed.
    std::lock_guard<std::mutex> lock(state->guard);
    state->cursor->Close();
  });
}
