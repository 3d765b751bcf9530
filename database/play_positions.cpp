// DBGetPlayPos and DBSetPlayPos: the point in time up to which each device's
// recordings were watched, in the table "playback" (database version 4 on).
// A device's row is the first row, in the table's own order, whose "devname"
// begins with the device name (its characters taken literally, letters
// compared without regard to case as the database compares texts). Both
// exports use the table cursor and leave it closed.
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/system_time.h"
#include "database/date_time_text.h"
#include "database/export_guard.h"
#include "database/library_state.h"
#include "keepbook.h"

namespace keepbook {
namespace {

constexpr int32_t kFirstVersionWithPositions = 4;
// The longest device name; longer names are cut to it.
constexpr std::size_t kMaxDeviceNameLength = 450;
constexpr char kLikeEscape = '\\';

constexpr const char* kSelectPosition =
    "SELECT playpos FROM playback WHERE devname LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT 1";
constexpr const char* kSelectRow = "SELECT rowid FROM playback WHERE devname LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT 1";
constexpr const char* kUpdatePosition = "UPDATE playback SET playpos = ? WHERE rowid = ?";
constexpr const char* kInsertPosition = "INSERT INTO playback (devname, playpos) VALUES (?, ?)";

std::string_view DeviceName(const char* device) {
  return std::string_view(device, strnlen(device, kMaxDeviceNameLength));
}

// The LIKE pattern of the names that begin with device: the wildcards and
// the escape character in the name are escaped, then "%" follows.
std::string BeginsWithPattern(std::string_view device) {
  std::string pattern;
  pattern.reserve(device.size() + 1);
  for (const char character : device) {
    if (character == '%' || character == '_' || character == kLikeEscape) pattern += kLikeEscape;
    pattern += character;
  }
  pattern += '%';
  return pattern;
}

// The state when positions can be kept: initialised, a cursor, version 4 on.
LibraryState* PositionState(const char* device) {
  LibraryState* state = State();
  if (device == nullptr || state == nullptr || state->version < kFirstVersionWithPositions) return nullptr;
  return state->cursor ? state : nullptr;
}

int GetPosition(const char* device, SYSTEMTIME* position) {
  LibraryState* state = PositionState(device);
  if (state == nullptr || position == nullptr) return 0;
  std::lock_guard<std::mutex> lock(state->guard);
  TableCursor& cursor = *state->cursor;
  const std::string pattern = BeginsWithPattern(DeviceName(device));
  int result = 0;
  if (cursor.Open(state->connection->Cached(kSelectPosition, {std::string_view(pattern)}))) {
    const CellValue* value = cursor.Current(0);
    if (value != nullptr && value->kind == CellKind::kDateTime && dvr::IsValidSystemTime(value->time) != 0) {
      *position = value->time;
      result = 1;
    }
  }
  cursor.Close();
  return result;
}

void SetPosition(const char* device, const SYSTEMTIME& position) {
  LibraryState* state = PositionState(device);
  if (state == nullptr) return;
  std::lock_guard<std::mutex> lock(state->guard);
  TableCursor& cursor = *state->cursor;
  const std::string_view name = DeviceName(device);
  const std::string pattern = BeginsWithPattern(name);
  if (!cursor.Open(state->connection->Cached(kSelectRow, {std::string_view(pattern)}))) {
    cursor.Close();
    return;
  }
  const CellValue* row = cursor.Current(0);
  const bool found = row != nullptr && row->kind == CellKind::kInteger;
  const int64_t found_rowid = found ? row->integer : 0;
  cursor.Close();
  // A position that names no calendar time cannot be written; the row is
  // left as it was.
  const std::optional<std::string> text = DateTimeText(position);
  if (!text) return;
  if (found) {
    state->connection->Execute(kUpdatePosition, {std::string_view(*text), found_rowid});
    return;
  }
  state->connection->Execute(kInsertPosition, {name, std::string_view(*text)});
}

}  // namespace
}  // namespace keepbook

int DBGetPlayPos(const char* device, SYSTEMTIME* position) {
  return keepbook::Guarded(0, [&] { return keepbook::GetPosition(device, position); });
}

void DBSetPlayPos(const char* device, SYSTEMTIME position) {
  keepbook::Guarded([&] { keepbook::SetPosition(device, position); });
}
