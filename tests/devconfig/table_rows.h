// The rows of a tab-separated table file of tests/devconfig/data: one row a
// line, "#" lines and empty lines skipped, each row with its line number so
// that a failing row can be named.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dvr::devconfig::test {

struct TableRow {
  std::size_t line = 0;
  std::vector<std::string> cells;
};

inline std::vector<TableRow> ReadTableRows(const std::string& file_name, std::size_t cells_per_row) {
  const std::string path = std::string(DVR_DEVCONFIG_TABLE_DATA) + "/" + file_name;
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<TableRow> rows;
  std::string text;
  for (std::size_t line = 1; std::getline(file, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    TableRow row{line, {}};
    std::stringstream cells(text);
    for (std::string cell; std::getline(cells, cell, '\t');) row.cells.push_back(cell);
    if (row.cells.size() != cells_per_row) {
      throw std::runtime_error(path + ":" + std::to_string(line) + ": " + std::to_string(row.cells.size()) + " cells");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// "file:line" of a row, for the failure messages.
inline std::string RowName(const std::string& file_name, const TableRow& row) {
  return file_name + ":" + std::to_string(row.line);
}

}  // namespace dvr::devconfig::test
