// One value of a result row, with the kind the table cursor's readers go by.
// The kind comes from the column's declared type in the schema where the
// stored value alone cannot tell (yes/no columns hold 0/1, date-times hold
// text), else from the stored value; a computed column, which has no
// declared type, that yields a text in the stored date-time form gives a
// date-time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "dvr_types.h"

namespace keepbook {

enum class CellKind {
  kEmpty,     // NULL
  kInteger,   // a whole number
  kBoolean,   // a BOOLEAN column's 0 (no) or other number (yes)
  kText,      // a text, byte for byte
  kDateTime,  // a DATETIME column's text that names a date-time, or such a computed text
  kOther,     // a real number, a blob, or a value that does not fit its declared type
};

struct CellValue {
  CellKind kind = CellKind::kEmpty;
  int64_t integer = 0;  // kInteger; kBoolean: 1 yes, 0 no
  std::string text;     // kText
  SYSTEMTIME time{};    // kDateTime: day of week filled, milliseconds 0
};

// The value of column of the current row of statement.
CellValue ReadCell(sqlite3_stmt* statement, int column);

}  // namespace keepbook
