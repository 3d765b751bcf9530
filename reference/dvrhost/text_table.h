// Rows (a JSON array of objects with the same keys) printed as aligned
// columns under a header line, for people; --json prints the rows instead.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace dvr::host {

void PrintTable(std::ostream& out, std::span<const std::string> columns, const nlohmann::json& rows);

// A cell as a person reads it: texts without quotes, null as "-".
std::string CellText(const nlohmann::json& cell);

}  // namespace dvr::host
