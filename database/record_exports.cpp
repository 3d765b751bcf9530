// DBAddRecord, DBExecuteSQL and DBDeleteAllRecords.
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "database/export_guard.h"
#include "database/library_state.h"
#include "database/log_records.h"
#include "keepbook.h"

namespace keepbook {
namespace {

// The longest statement DBDeleteAllRecords runs, table name included.
constexpr std::size_t kMaxDeleteStatementLength = 127;

// "DELETE FROM" and the table name as one quoted identifier: every '"' in
// the name is doubled, so no character of it can end the identifier and
// extend the statement. (SQLite's bracketed identifiers cannot hold a ']'.)
std::string DeleteAllStatement(std::string_view table) {
  std::string statement = "DELETE FROM \"";
  for (const char character : table) {
    statement += character;
    if (character == '"') statement += '"';
  }
  statement += '"';
  return statement;
}

int ExecuteStatement(const char* statement) {
  LibraryState* state = State();
  if (state == nullptr || statement == nullptr) return 0;
  std::lock_guard<std::mutex> lock(state->guard);
  if (!state->connection) return 0;
  return state->connection->Host(statement, HostAccess::kExecute).RunToEnd() ? 1 : 0;
}

int DeleteAllRecords(const char* table) {
  LibraryState* state = State();
  if (state == nullptr) return 0;
  if (table == nullptr) return 1;
  // A name longer than the whole statement may be needs no closer look.
  const std::string statement =
      DeleteAllStatement(std::string_view(table, strnlen(table, kMaxDeleteStatementLength + 1)));
  if (statement.size() > kMaxDeleteStatementLength) return 1;
  std::lock_guard<std::mutex> lock(state->guard);
  if (state->connection) state->connection->Single(statement).RunToEnd();
  return 1;
}

}  // namespace
}  // namespace keepbook

int DBAddRecord(unsigned int kind, const void* record) {
  return keepbook::Guarded(0, [&] {
    keepbook::LibraryState* state = keepbook::State();
    return state == nullptr ? 0 : keepbook::AddLogRecord(*state, kind, record);
  });
}

int DBExecuteSQL(const char* statement) {
  return keepbook::Guarded(0, [&] { return keepbook::ExecuteStatement(statement); });
}

int DBDeleteAllRecords(const char* table) {
  return keepbook::Guarded(0, [&] { return keepbook::DeleteAllRecords(table); });
}
