#include "database/identifier_upkeep.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace keepbook {
namespace {

struct IdentifiedRow {
  int64_t row = 0;            // the rowid, which addresses the row for its update
  std::optional<int64_t> id;  // the "ID" column; NULL is none
};

// What a table's next ID becomes when the upkeep is kept, and when it is not.
struct NextIdentifier {
  int32_t renumbered = 1;
  int32_t unchanged = 1;
};

int32_t ClampIdentifier(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The rows of table in ascending ID order; false when it cannot be read.
bool ReadIdentifiers(LibraryState& state, const std::string& table, std::vector<IdentifiedRow>* rows) {
  TableCursor& cursor = *state.cursor;
  const bool read = cursor.Open(state.connection->Cached("SELECT rowid, ID FROM " + table + " ORDER BY ID"));
  for (const std::vector<CellValue>& cells : cursor.rows()) {
    IdentifiedRow& row = rows->emplace_back();
    row.row = cells[0].integer;
    if (cells[1].kind == CellKind::kInteger) row.id = cells[1].integer;
  }
  cursor.Close();
  return read;
}

void TrimLog(LibraryState& state) {
  std::vector<IdentifiedRow> rows;
  if (!ReadIdentifiers(state, TableName(LogTable::kLog), &rows) || rows.size() <= kKeptLogRows) return;
  const std::optional<int64_t> oldest_kept = rows[rows.size() - kKeptLogRows].id;
  if (!oldest_kept) return;
  state.connection->Execute("DELETE FROM log WHERE ID < ?", {*oldest_kept});
}

NextIdentifier Renumber(LibraryState& state, const std::string& table) {
  std::vector<IdentifiedRow> rows;
  if (!ReadIdentifiers(state, table, &rows) || rows.empty()) return {};
  NextIdentifier next;
  next.unchanged = ClampIdentifier(rows.back().id.value_or(0) + 1);
  const std::string update = "UPDATE " + table + " SET ID = ? WHERE rowid = ?";
  int64_t wanted = 1;
  for (const IdentifiedRow& row : rows) {
    if (row.id != wanted && !state.connection->Execute(update, {wanted, row.row})) {
      next.renumbered = next.unchanged;
      return next;
    }
    ++wanted;
  }
  next.renumbered = ClampIdentifier(wanted);
  return next;
}

}  // namespace

void RunIdentifierUpkeep(LibraryState& state) {
  if (!state.connection || !state.cursor) return;
  Transaction transaction(*state.connection);
  const bool in_transaction = transaction.is_open();
  TrimLog(state);
  std::array<NextIdentifier, kLogTableCount> next{};
  for (std::size_t table = 0; table < kLogTableCount; ++table) next[table] = Renumber(state, TableName(static_cast<LogTable>(table)));
  const bool kept = !in_transaction || transaction.Commit();
  for (std::size_t table = 0; table < kLogTableCount; ++table) {
    state.counters.Set(static_cast<LogTable>(table), kept ? next[table].renumbered : next[table].unchanged);
  }
}

}  // namespace keepbook
