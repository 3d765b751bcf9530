/*
 * Prints JSON rows in two passes: the first finds each column's widest text, header included, and
 * the second writes the lines padded to those widths.
 */
#include "reference/dvrhost/text_table.h"

#include <algorithm>
#include <vector>

namespace dvr::host {

namespace {

constexpr std::size_t kColumnGap = 2;

}  // namespace

std::string CellText(const nlohmann::json& cell) {
  if (cell.is_null()) return "-";
  if (cell.is_string()) return cell.get<std::string>();
  return cell.dump();
}

void PrintTable(std::ostream& out, std::span<const std::string> columns, const nlohmann::json& rows) {
  std::vector<std::size_t> widths;
  for (const std::string& column : columns) widths.push_back(column.size());
  for (const nlohmann::json& row : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // A row without this key counts as null and so shows "-".
      widths[i] = std::max(widths[i], CellText(row.value(columns[i], nlohmann::json())).size());
    }
  }
  auto line = [&](auto cell_of) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string cell = cell_of(i);
      // A column 4 wide is padded to 6. The last column is left as it is, so lines get no trailing
      // padding.
      if (i + 1 < columns.size()) cell.resize(widths[i] + kColumnGap, ' ');
      text += cell;
    }
    out << text << '\n';
  };
  line([&](std::size_t i) { return columns[i]; });
  for (const nlohmann::json& row : rows) {
    line([&](std::size_t i) { return CellText(row.value(columns[i], nlohmann::json())); });
  }
}

}  // namespace dvr::host
