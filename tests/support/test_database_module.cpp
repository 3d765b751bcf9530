// The test database module: DBAddRecord kept in memory, so that tests count
// the live library's log entries without a database file.
#include "tests/support/test_database_module.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Row {
  unsigned int kind;
  std::string text;
};

// The rows and the answer for DBAddRecord, both guarded by the mutex.
struct DatabaseState {
  std::mutex mutex;
  std::vector<Row> rows;
  int result = 1;
};

DatabaseState& State() {
  static DatabaseState state;
  return state;
}

// Takes the text from the start of the record, up to its terminator or TEST_DATABASE_TEXT_FIELD -
// 1 characters, so within that limit no terminator is needed. A null record gives an empty text.
std::string TextOf(const void* record) {
  if (record == nullptr) return {};
  const char* text = static_cast<const char*>(record);
  return std::string(text, strnlen(text, TEST_DATABASE_TEXT_FIELD - 1));
}

}  // namespace

extern "C" {

DVR_EXPORT int DBAddRecord(unsigned int kind, const void* record) {
  Row row{kind, TextOf(record)};
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  // The row is kept whatever result is set, so a test that makes the call report failure can still
  // count the attempts.
  state.rows.push_back(std::move(row));
  return state.result;
}

DVR_EXPORT void TestDatabase_Reset(void) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  state.rows.clear();
  state.result = 1;
}

DVR_EXPORT void TestDatabase_SetResult(int result) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  state.result = result;
}

// Both filters must match, and text is compared whole. With rows (1, "a"), (2, "a") and (2, "b"),
// kind 2 with "a" counts 1, kind 0 with "a" counts 2, and kind 2 with null counts 2.
DVR_EXPORT int TestDatabase_Count(unsigned int kind, const char* text) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  int count = 0;
  for (const Row& row : state.rows) {
    if (kind != 0 && row.kind != kind) continue;
    if (text != nullptr && row.text != text) continue;
    ++count;
  }
  return count;
}

DVR_EXPORT int TestDatabase_RowAt(int index, unsigned int* kind, char* text, int capacity) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= state.rows.size()) return 0;
  const Row& row = state.rows[static_cast<std::size_t>(index)];
  if (kind != nullptr) *kind = row.kind;
  // Either output may be null. The text is cut to capacity and terminated, and a capacity of 0 or
  // less writes nothing.
  if (text != nullptr && capacity > 0) std::snprintf(text, static_cast<std::size_t>(capacity), "%s", row.text.c_str());
  return 1;
}

}  // extern "C"
