// DBAppendRecord: a row added to "recordtime" through the open cursor.
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "database/date_time_text.h"
#include "database/export_guard.h"
#include "database/library_state.h"
#include "database/record_fields.h"
#include "keepbook.h"

namespace keepbook {
namespace {

constexpr std::string_view kRecordTimeTable = "recordtime";
constexpr const char* kInsertRecordTime =
    "INSERT INTO recordtime (id, IP, type, method, starttime, endtime) VALUES (?, ?, ?, ?, ?, ?)";

// True when table is "recordtime" or a leading part of it, without regard
// to case (the empty text included).
bool NamesRecordTime(const char* table) {
  // Looking at one character more than the name holds is enough to tell a longer text, without
  // scanning it to its end. "RecordT" gives length 7 and is compared with "recordt", so it
  // matches; "recordtimes" gives 11, over the limit of 10, and is refused.
  const std::size_t length = strnlen(table, kRecordTimeTable.size() + 1);
  return length <= kRecordTimeTable.size() &&
         SameName(std::string_view(table, length), kRecordTimeTable.substr(0, length));
}

CellValue IntegerCell(int64_t number) {
  CellValue value;
  value.kind = CellKind::kInteger;
  value.integer = number;
  return value;
}

CellValue TextCell(std::string_view text) {
  CellValue value;
  value.kind = CellKind::kText;
  value.text = std::string(text);
  return value;
}

// A missing text, or one that ParseDateTimeText rejects, leaves the kind at kEmpty, the same as a
// NULL column.
CellValue TimeCell(const std::optional<std::string>& text) {
  CellValue value;
  if (text && ParseDateTimeText(*text, &value.time)) value.kind = CellKind::kDateTime;
  return value;
}

// Inserts the row into the database first and then adds the same values to the cursor. Returns 1
// when both are done, 0 when a check or the insert fails.
int AppendRecord(const char* table, const void* record) {
  LibraryState* state = StateWithCursor();
  if (state == nullptr || table == nullptr || record == nullptr || !NamesRecordTime(table)) return 0;
  // Held to the end, so the cursor checks, the insert and the added row form one step for other
  // holders of this guard.
  std::lock_guard<std::mutex> lock(state->guard);
  TableCursor& cursor = *state->cursor;
  // The row goes to the table the cursor reads, which must be "recordtime".
  if (!cursor.is_open() || !cursor.ReadsTable(kRecordTimeTable)) return 0;
  // The record is untyped, so it must point to a whole KeepbookRecordTime: every field is read at
  // that struct's offset and width.
  const int64_t id = FieldNumber<int32_t>(record, offsetof(KeepbookRecordTime, id));
  const std::string_view address =
      FieldText(record, offsetof(KeepbookRecordTime, address), sizeof(KeepbookRecordTime::address));
  const int64_t type = FieldNumber<uint8_t>(record, offsetof(KeepbookRecordTime, type));
  const int64_t method = FieldNumber<uint8_t>(record, offsetof(KeepbookRecordTime, method));
  const std::optional<std::string> start = DateTimeText(FieldTime(record, offsetof(KeepbookRecordTime, start_time)));
  const std::optional<std::string> end = DateTimeText(FieldTime(record, offsetof(KeepbookRecordTime, end_time)));
  // Values are matched to the placeholders by position and must keep the order of the column list
  // in kInsertRecordTime.
  if (!state->connection->Execute(kInsertRecordTime, {id, address, type, method, TextOrNull(start), TextOrNull(end)})) {
    return 0;
  }
  // Reached only after a successful insert, so a refused row never shows up in the cursor.
  cursor.AddRow({{"id", IntegerCell(id)},
                 {"IP", TextCell(address)},
                 {"type", IntegerCell(type)},
                 {"method", IntegerCell(method)},
                 {"starttime", TimeCell(start)},
                 {"endtime", TimeCell(end)}});
  return 1;
}

}  // namespace
}  // namespace keepbook

int DBAppendRecord(const char* table, const void* record) {
  return keepbook::Guarded(0, [&] { return keepbook::AppendRecord(table, record); });
}
