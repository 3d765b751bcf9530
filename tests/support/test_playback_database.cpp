/*
 * Appends each statement given to DBExecuteSQL to one process-wide list, which the
 * TestPlaybackDatabase_ functions count, copy out and clear under the same mutex. The list
 * outlives a single test, so a test that counts only its own statements resets it first.
 */
#include "tests/support/test_playback_database.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct DatabaseState {
  std::mutex mutex;
  std::vector<std::string> statements;
};

DatabaseState& State() {
  static DatabaseState state;
  return state;
}

}  // namespace

extern "C" {

DVR_EXPORT int DBExecuteSQL(const char* statement) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  // Building a std::string from null is undefined, so a null statement is kept as an empty one and
  // still counts.
  state.statements.emplace_back(statement == nullptr ? "" : statement);
  return 1;
}

DVR_EXPORT void TestPlaybackDatabase_Reset(void) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  state.statements.clear();
}

DVR_EXPORT int TestPlaybackDatabase_Count(void) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<int>(state.statements.size());
}

DVR_EXPORT int TestPlaybackDatabase_StatementAt(int index, char* text, int capacity) {
  DatabaseState& state = State();
  std::lock_guard lock(state.mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= state.statements.size() || text == nullptr || capacity <= 0) {
    return 0;
  }
  // Ends the text with a zero within capacity: 4 turns "SELECT" into "SEL", and the result is
  // still 1.
  std::snprintf(text, static_cast<std::size_t>(capacity), "%s", state.statements[static_cast<std::size_t>(index)].c_str());
  return 1;
}

}  // extern "C"
