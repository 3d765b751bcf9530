#include "database/identifier_upkeep.h"

#include <optional>
#include <string>
#include <vector>

namespace keepbook {
namespace {

struct IdentifiedRow {
  int64_t row = 0;            // the rowid, which addresses the row for its update
  std::optional<int64_t> id;  // the "ID" column; NULL is none
};

// The rows of table in ascending ID order; false when it cannot be read.
bool ReadIdentifiers(LibraryState& state, const std::string& table, std::vector<IdentifiedRow>* rows) {
  // The rows are copied out so that the cursor is closed again before the callers change the
  // table.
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
  // With IDs 1 to 1500, index 500 holds ID 501, and rows 1 to 500 are deleted. NULL sorts first in
  // SQLite, so a NULL here means fewer than kKeptLogRows rows have an ID, and nothing is trimmed.
  const std::optional<int64_t> oldest_kept = rows[rows.size() - kKeptLogRows].id;
  if (!oldest_kept) return;
  state.connection->Execute("DELETE FROM log WHERE ID < ?", {*oldest_kept});
}

NextIdentifiers::Table Renumber(LibraryState& state, const std::string& table) {
  std::vector<IdentifiedRow> rows;
  if (!ReadIdentifiers(state, table, &rows) || rows.empty()) return {};
  NextIdentifiers::Table next;
  // The trim removes from the low end, so this value holds even if it is rolled back.
  next.unchanged = ClampIdentifier(rows.back().id.value_or(0) + 1);
  const std::string update = "UPDATE " + table + " SET ID = ? WHERE rowid = ?";
  int64_t wanted = 1;
  for (const IdentifiedRow& row : rows) {
    // IDs 3, 7, 9 become 1, 2, 3; going upwards, each new number has been vacated already. Rows
    // that are right cost no write, and a missing ID differs from any number, so it gets one.
    if (row.id != wanted && !state.connection->Execute(update, {wanted, row.row})) {
      // If the row with ID 9 fails, the table holds 1, 2, 9, so the next ID must be 10, not 3.
      next.renumbered = next.unchanged;
      return next;
    }
    ++wanted;
  }
  next.renumbered = ClampIdentifier(wanted);
  return next;
}

}  // namespace

void NextIdentifiers::ApplyTo(IdentifierCounters& counters, bool kept) const {
  for (std::size_t table = 0; table < kLogTableCount; ++table) {
    counters.Set(static_cast<LogTable>(table), kept ? tables_[table].renumbered : tables_[table].unchanged);
  }
}

NextIdentifiers RunIdentifierUpkeep(LibraryState& state) {
  NextIdentifiers next;
  if (!state.connection || !state.cursor) return next;
  // Must precede the renumbering, or the kept rows would start above 1.
  TrimLog(state);
  for (std::size_t table = 0; table < kLogTableCount; ++table) {
    const LogTable log_table = static_cast<LogTable>(table);
    next[log_table] = Renumber(state, TableName(log_table));
  }
  return next;
}

}  // namespace keepbook
