#include "database/cell_value.h"

#include <strings.h>

#include <array>

#include "database/date_time_text.h"

namespace keepbook {
namespace {

// kNone: a result column that is no table column (an expression, an
// aggregate); kUnknown: a declared type the stored value tells enough of.
enum class DeclaredType { kNone, kUnknown, kBoolean, kDateTime };

struct DeclaredTypeName {
  const char* name;
  DeclaredType type;
};

// Declared types whose values the stored value alone does not reveal.
constexpr std::array<DeclaredTypeName, 2> kDeclaredTypes = {{
    {"BOOLEAN", DeclaredType::kBoolean},
    {"DATETIME", DeclaredType::kDateTime},
}};

DeclaredType DeclaredTypeOf(sqlite3_stmt* statement, int column) {
  const char* declared = sqlite3_column_decltype(statement, column);
  if (declared == nullptr) return DeclaredType::kNone;
  for (const DeclaredTypeName& entry : kDeclaredTypes) {
    if (strcasecmp(declared, entry.name) == 0) return entry.type;
  }
  return DeclaredType::kUnknown;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (bytes == nullptr) return {};
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

CellValue ByStoredValue(sqlite3_stmt* statement, int column, int stored) {
  CellValue value;
  switch (stored) {
    case SQLITE_INTEGER:
      value.kind = CellKind::kInteger;
      value.integer = sqlite3_column_int64(statement, column);
      return value;
    case SQLITE_TEXT:
      value.kind = CellKind::kText;
      value.text = ColumnText(statement, column);
      return value;
    default:
      value.kind = CellKind::kOther;
      return value;
  }
}

}  // namespace

CellValue ReadCell(sqlite3_stmt* statement, int column) {
  const int stored = sqlite3_column_type(statement, column);
  if (stored == SQLITE_NULL) return CellValue{};
  CellValue value;
  switch (DeclaredTypeOf(statement, column)) {
    case DeclaredType::kBoolean:
      if (stored != SQLITE_INTEGER) {
        value.kind = CellKind::kOther;
        return value;
      }
      value.kind = CellKind::kBoolean;
      value.integer = sqlite3_column_int64(statement, column) != 0 ? 1 : 0;
      return value;
    case DeclaredType::kDateTime:
      value.kind = stored == SQLITE_TEXT && ParseDateTimeText(ColumnText(statement, column), &value.time)
                       ? CellKind::kDateTime
                       : CellKind::kOther;
      return value;
    case DeclaredType::kNone:
      // No declared type to go by: the value's own form counts, and a text
      // in the stored date-time form is a date-time (max(StartTime),
      // coalesce(EndTime, StartTime)).
      if (stored == SQLITE_TEXT && ParseStoredDateTimeText(ColumnText(statement, column), &value.time)) {
        value.kind = CellKind::kDateTime;
        return value;
      }
      break;
    case DeclaredType::kUnknown:
      break;
  }
  return ByStoredValue(statement, column, stored);
}

}  // namespace keepbook
