/*
 * Copies a statement's whole result into memory and walks it by position. Open drains the
 * statement into rows and records each column's name and source table; the other methods work on
 * that copy alone. Lookups by name pass through ColumnIndex and SameName, and Current yields
 * nothing once the position equals the row count.
 */
#include "database/table_cursor.h"

#include <strings.h>

namespace keepbook {
namespace {

std::string NameOrEmpty(const char* name) { return name == nullptr ? std::string() : std::string(name); }

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool TableCursor::Open(StatementRun&& statement) {
  Close();
  if (!statement.is_valid()) return false;
  sqlite3_stmt* handle = statement.handle();
  const int column_count = sqlite3_column_count(handle);
  // Rows collect in a local, so a step that fails halfway leaves the members as Close left them.
  std::vector<std::vector<CellValue>> rows;
  int step = SQLITE_ROW;
  while ((step = statement.Step()) == SQLITE_ROW) {
    std::vector<CellValue>& row = rows.emplace_back();
    row.reserve(static_cast<std::size_t>(column_count));
    for (int column = 0; column < column_count; ++column) row.push_back(ReadCell(handle, column));
  }
  // The loop stops at any code but SQLITE_ROW; SQLITE_DONE alone means the result is complete.
  if (step != SQLITE_DONE) return false;
  for (int column = 0; column < column_count; ++column) {
    columns_.push_back(NameOrEmpty(sqlite3_column_name(handle, column)));
    column_tables_.push_back(NameOrEmpty(sqlite3_column_table_name(handle, column)));
  }
  rows_ = std::move(rows);
  position_ = 0;
  open_ = true;
  return true;
}

void TableCursor::Close() {
  open_ = false;
  columns_.clear();
  column_tables_.clear();
  rows_.clear();
  position_ = 0;
}

bool TableCursor::MoveNext() {
  if (!open_ || at_end()) return false;
  ++position_;
  return true;
}

int TableCursor::ColumnIndex(std::string_view column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameName(columns_[i], column)) return static_cast<int>(i);
  }
  return -1;
}

const CellValue* TableCursor::Current(int column) const {
  if (!open_ || at_end() || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return nullptr;
  // Every row is as wide as columns_, so one check covers both. The pointer lasts until the rows
  // change.
  return &rows_[position_][static_cast<std::size_t>(column)];
}

const CellValue* TableCursor::Current(std::string_view column) const { return Current(ColumnIndex(column)); }

bool TableCursor::ReadsTable(std::string_view table) const {
  bool any = false;
  for (const std::string& source : column_tables_) {
    // An expression such as COUNT(*) has no source table and decides nothing.
    if (source.empty()) continue;
    if (!SameName(source, table)) return false;
    any = true;
  }
  return any;
}

void TableCursor::AddRow(const std::vector<NamedValue>& values) {
  std::vector<CellValue> row(columns_.size());
  for (const NamedValue& named : values) {
    const int index = ColumnIndex(named.column);
    // Names that match no column are dropped.
    if (index >= 0) row[static_cast<std::size_t>(index)] = named.value;
  }
  rows_.push_back(std::move(row));
  position_ = rows_.size() - 1;
}

}  // namespace keepbook
