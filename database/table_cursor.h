// The single table cursor of Keepbook: a snapshot of one statement's result
// rows, taken when it opens, and a current position (a row or the end).
// Serves the host's reads (cursor_exports.cpp) and the library's own work,
// which closes whatever the cursor showed before.
//
// Threads: not locked by itself; the library state's guard is held around
// every use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "database/cell_value.h"
#include "database/connection.h"

namespace keepbook {

// A column name and the value it gets in a row added to the snapshot.
struct NamedValue {
  std::string_view column;
  CellValue value;
};

class TableCursor {
 public:
  // Closes the cursor, then runs the statement and takes every result row;
  // the statement is done with when Open returns. False on failure, and the
  // cursor stays closed.
  bool Open(StatementRun&& statement);
  void Close();

  bool is_open() const { return open_; }
  std::size_t row_count() const { return rows_.size(); }
  bool at_end() const { return position_ >= rows_.size(); }
  // Moves to the next row, which may be the end; false when not open or
  // already at the end.
  bool MoveNext();

  // The index of the column named (without regard to case), or -1.
  int ColumnIndex(std::string_view column) const;
  // The value of the current row at a column index; nullptr when not open,
  // at the end or out of range.
  const CellValue* Current(int column) const;
  // The value of the current row in the column named; nullptr when not open,
  // at the end, or there is no such column.
  const CellValue* Current(std::string_view column) const;
  // Every row of the snapshot, for the library's own scans.
  const std::vector<std::vector<CellValue>>& rows() const { return rows_; }

  // True when every result column that comes from a table comes from the
  // table named (without regard to case), and at least one does.
  bool ReadsTable(std::string_view table) const;
  // Adds a row to the snapshot, filling the columns named in values (others
  // empty), and makes it the current row: what a row written through the
  // cursor looks like to its reader.
  void AddRow(const std::vector<NamedValue>& values);

 private:
  bool open_ = false;
  std::vector<std::string> columns_;
  std::vector<std::string> column_tables_;  // empty where a column comes from no table
  std::vector<std::vector<CellValue>> rows_;
  std::size_t position_ = 0;
};

// Compares two names the way the database compares table and column names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace keepbook
