/*
 * Walks the record log and brings its rows into line with the files on disk. ReadRow copies the
 * cells, CheckRow chooses between leaving, deleting and repairing, and the repairs write back by
 * rowid through WriteTime. File changes are not undone if the caller's transaction rolls back, but
 * a row that returns that way is judged again at the next run.
 */
#include "database/record_log_upkeep.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "common/file_size.h"
#include "common/recording_files.h"
#include "common/system_time.h"
#include "database/date_time_text.h"
#include "platform/files.h"
#include "platform/local_time.h"

namespace keepbook {
namespace {

// The column constants below follow this select list, so the two must change together.
constexpr const char* kSelectRows = "SELECT rowid, StartTime, EndTime, FileUrl FROM recordlog ORDER BY StartTime";
constexpr const char* kDeleteRow = "DELETE FROM recordlog WHERE rowid = ?";
constexpr const char* kUpdateStart = "UPDATE recordlog SET StartTime = ? WHERE rowid = ?";
constexpr const char* kUpdateEnd = "UPDATE recordlog SET EndTime = ? WHERE rowid = ?";

// Column positions in kSelectRows.
constexpr int kRowColumn = 0;
constexpr int kStartColumn = 1;
constexpr int kEndColumn = 2;
constexpr int kPathColumn = 3;

struct RecordLogRow {
  int64_t row = 0;
  SYSTEMTIME start{};  // all zeros when the value is not a date-time
  SYSTEMTIME end{};
  std::string recording_path;
};

SYSTEMTIME TimeOrZeros(const CellValue& value) { return value.kind == CellKind::kDateTime ? value.time : SYSTEMTIME{}; }

// A path cell that is not text leaves recording_path empty, and CheckRow then deletes the row.
RecordLogRow ReadRow(const std::vector<CellValue>& cells) {
  RecordLogRow row;
  row.row = cells[kRowColumn].integer;
  row.start = TimeOrZeros(cells[kStartColumn]);
  row.end = TimeOrZeros(cells[kEndColumn]);
  if (cells[kPathColumn].kind == CellKind::kText) row.recording_path = cells[kPathColumn].text;
  return row;
}

bool WriteTime(Connection& connection, const char* statement, const SYSTEMTIME& time, int64_t row) {
  const std::optional<std::string> text = DateTimeText(time);
  if (!text) return false;
  return connection.Execute(statement, {std::string_view(*text), row});
}

// Deletes a recording too short to be of use, its index file and its row;
// stops at the first step that fails.
void DropShortRecording(Connection& connection, const RecordLogRow& row, const char* index_path) {
  // The row goes last: if the index cannot be deleted, the row stays until the next run, which
  // removes it because its recording is gone.
  if (!platform::DeleteFile(row.recording_path.c_str())) return;
  if (platform::FileExists(index_path) && !platform::DeleteFile(index_path)) return;
  connection.Execute(kDeleteRow, {row.row});
}

// When either step fails, the start time stays as it was and the next run tries again.
void RepairStartTime(Connection& connection, const RecordLogRow& row) {
  std::time_t created = 0;
  SYSTEMTIME local{};
  if (!platform::FileCreationTime(row.recording_path.c_str(), &created) ||
      !platform::LocalTimeFromSeconds(created, &local)) {
    return;
  }
  WriteTime(connection, kUpdateStart, local, row.row);
}

// Cuts an incomplete last entry off the index and stores the time of the
// last complete entry as the end time when it is a valid time.
void RepairEndTime(Connection& connection, const RecordLogRow& row, const char* index_path) {
  platform::ReadWriteFile index;
  uint64_t size = 0;
  if (!index.Open(index_path) || !index.Size(&size) || size == 0) return;
  // Were an entry 32 bytes long, an index of 100 bytes would be cut to 96 and its last entry read
  // at offset 64.
  const uint64_t complete = size - size % dvr::kIndexEntrySize;
  if (complete != size && !index.Truncate(complete)) return;
  // An index shorter than one entry is empty by now; going on would wrap the unsigned offset below
  // zero.
  if (complete == 0) return;
  std::array<unsigned char, dvr::kIndexEntrySize> entry{};
  if (index.ReadAt(complete - dvr::kIndexEntrySize, entry.data(), entry.size()) != static_cast<int64_t>(entry.size())) {
    return;
  }
  const SYSTEMTIME last = dvr::DecodeIndexEntry(entry.data()).time;
  if (dvr::IsValidSystemTime(last) == 0) return;
  WriteTime(connection, kUpdateEnd, last, row.row);
}

void CheckRow(Connection& connection, const RecordLogRow& row) {
  // This test must come before MakeIndexPath, which is handed a buffer of fixed size without being
  // told that size.
  if (row.recording_path.size() > dvr::kMaxPathLength) return;  // not a path this system writes; left alone
  if (row.recording_path.empty() || !platform::FileExists(row.recording_path.c_str())) {
    connection.Execute(kDeleteRow, {row.row});
    return;
  }
  std::array<char, dvr::kPathBuffer> index_path{};
  dvr::MakeIndexPath(row.recording_path.c_str(), index_path.data());
  // A file of 1023 bytes is dropped, one of 1024 is kept. If two rows name the same short
  // recording, the first takes the file away and the second is then deleted for lacking one.
  if (dvr::FileSize(row.recording_path.c_str()) < kMinRecordingSize) {
    DropShortRecording(connection, row, index_path.data());
    return;
  }
  if (dvr::IsValidSystemTime(row.start) == 0) RepairStartTime(connection, row);
  if (dvr::IsValidSystemTime(row.end) == 0 && platform::FileExists(index_path.data())) {
    RepairEndTime(connection, row, index_path.data());
  }
}

}  // namespace

void RunRecordLogUpkeep(LibraryState& state) {
  // The guard is not taken here: the caller holds it, and locking a std::mutex twice on one thread
  // is undefined.
  if (!state.connection || !state.cursor) return;
  Connection& connection = *state.connection;
  TableCursor& cursor = *state.cursor;
  if (!cursor.Open(connection.Cached(kSelectRows))) return;
  for (const std::vector<CellValue>& cells : cursor.rows()) CheckRow(connection, ReadRow(cells));
  cursor.Close();
}

}  // namespace keepbook
