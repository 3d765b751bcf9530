/*
 * Builds a database and the files its rows name, with content that follows from the row number
 * alone, so that repeated builds give the same work. MakeStartupWorkload creates the schema, then
 * the folder, then opens the new database and lets FillRows insert the rows in one transaction.
 * WorkloadTime is the shared time source: it supplies the row times and, through WriteIndexFile,
 * the times inside the index files, which keeps the two consistent.
 */
#include "bench/database/startup_workload.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "bench/database/sqlcipher_connection.h"
#include "common/recording_files.h"
#include "tools/database_builder.h"

namespace dvr::bench {
namespace {

constexpr long kSecondsPerDay = 86400;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerMinute = 60;
constexpr long kHoursPerDay = 24;
constexpr long kMinutesPerHour = 60;
constexpr uint16_t kWorkloadYear = 2024;
constexpr int kDatabaseVersion = 4;
// A SYSTEMTIME's eight 16-bit fields start at this byte of an index entry; the bytes around them
// stay zero.
constexpr std::size_t kTimeOffsetInEntry = 16;
// Room for the text of any six 16-bit fields and its NUL.
constexpr std::size_t kDateTimeText = 40;

void PutLittleEndian16(unsigned char* out, uint16_t value) {
  out[0] = static_cast<unsigned char>(value & 0xFF);
  out[1] = static_cast<unsigned char>(value >> 8);
}

// kIndexEntries entries; the time of entry e is second + e.
bool WriteIndexFile(const std::string& path, long second) {
  std::array<unsigned char, kIndexEntrySize * kIndexEntries> bytes{};
  for (int entry = 0; entry < kIndexEntries; ++entry) {
    const SYSTEMTIME time = WorkloadTime(second + entry);
    const uint16_t fields[] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                               time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    // For entry 1 the time starts at kIndexEntrySize + 16, and its seconds, field 6, lie 12 bytes
    // further on.
    unsigned char* out = bytes.data() + entry * kIndexEntrySize + kTimeOffsetInEntry;
    for (std::size_t field = 0; field < std::size(fields); ++field) {
      PutLittleEndian16(out + 2 * field, fields[field]);
    }
  }
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    return false;
  }
  const bool written = write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // close stands first in the condition so that the descriptor is released even when the write
  // fell short.
  return close(descriptor) == 0 && written;
}

bool WriteRecording(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    return false;
  }
  // Extending the empty file sets its length without writing data, which keeps many recordings
  // cheap to make.
  const bool sized = ftruncate(descriptor, kRecordingSize) == 0;
  return close(descriptor) == 0 && sized;
}

bool FillRows(const SqlcipherConnection& database, const std::string& files_folder, int record_rows) {
  // One transaction spares a commit per row. On an early return it stays open, and closing the
  // connection in MakeStartupWorkload rolls it back.
  if (!database.Execute("BEGIN")) {
    return false;
  }
  const PreparedStatement log(database, "INSERT INTO log (ID, LogTime, Event, IP) VALUES (?, ?, 'Login', ?)");
  const PreparedStatement record(database,
                                 "INSERT INTO recordlog (ID, StartTime, RecEvent, IP, FileURL, ErrorMark) "
                                 "VALUES (?, ?, 1, '10.0.0.9', ?, 0)");
  if (!log.ok() || !record.ok()) {
    return false;
  }
  for (int row = 1; row <= kLogRows; ++row) {
    const std::string time = DateTimeText(WorkloadTime(row));
    // The remainder keeps the last number within 0..249: row 249 gives 249 and row 250 gives 0.
    const std::string address = "10.0.0." + std::to_string(row % 250);
    sqlite3_bind_int(log.get(), 1, row);
    sqlite3_bind_text(log.get(), 2, time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(log.get(), 3, address.c_str(), -1, SQLITE_TRANSIENT);
    if (!log.Run()) {
      return false;
    }
  }
  for (int row = 1; row <= record_rows; ++row) {
    const std::string recording = files_folder + "/" + std::to_string(row) + ".kmx";
    const std::string index = files_folder + "/" + std::to_string(row) + ".idx";
    // The files come before the row that names them. Row 5 starts at second 5 and its two index
    // entries hold seconds 5 and 6, so the last entry lies one second after the start.
    if (!WriteRecording(recording) || !WriteIndexFile(index, row)) {
      std::fprintf(stderr, "cannot write %s or its index\n", recording.c_str());
      return false;
    }
    const std::string time = DateTimeText(WorkloadTime(row));
    sqlite3_bind_int(record.get(), 1, row);
    sqlite3_bind_text(record.get(), 2, time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(record.get(), 3, recording.c_str(), -1, SQLITE_TRANSIENT);
    if (!record.Run()) {
      return false;
    }
  }
  return database.Execute("COMMIT");
}

}  // namespace

std::string DateTimeText(const SYSTEMTIME& time) {
  char text[kDateTimeText];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond);
  return text;
}

// Second 3661 gives day 1, 01:01:01, and second 86400 gives day 2, 00:00:00. The month is not
// carried, so the day simply grows with the seconds; wDayOfWeek and wMilliseconds stay 0.
SYSTEMTIME WorkloadTime(long second) {
  SYSTEMTIME time{};
  time.wYear = kWorkloadYear;
  time.wMonth = 1;
  time.wDay = static_cast<uint16_t>(1 + second / kSecondsPerDay);
  time.wHour = static_cast<uint16_t>(second / kSecondsPerHour % kHoursPerDay);
  time.wMinute = static_cast<uint16_t>(second / kSecondsPerMinute % kMinutesPerHour);
  time.wSecond = static_cast<uint16_t>(second % kSecondsPerMinute);
  return time;
}

bool MakeStartupWorkload(const std::string& schema, const std::string& path, const std::string& password,
                         const std::string& files_folder, int record_rows) {
  std::string error;
  if (!tools::BuildDatabase(schema, path, kDatabaseVersion, password, &error)) {
    std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::error_code ignored;
  // The error is dropped because a folder that could not be made shows up when the first recording
  // is written.
  std::filesystem::create_directories(files_folder, ignored);
  const SqlcipherConnection database(path, password);
  return database.is_open() && FillRows(database, files_folder, record_rows);
}

}  // namespace dvr::bench
