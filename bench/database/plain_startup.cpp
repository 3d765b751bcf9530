/*
 * Does the start-up upkeep of a database with direct SQL, as a yardstick for the library.
 * RunPlainStartup trims "log", renumbers four tables and then checks "recordlog" against the files
 * on disk, all in one transaction that is committed only if every step returns true. Each step
 * first loads its rows through ReadRows and changes the table only after that query is finished.
 * RunPlainCompaction is a separate pass that rebuilds the database file through a scratch copy.
 */
#include "bench/database/plain_startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/database/sqlcipher_connection.h"
#include "bench/database/startup_workload.h"
#include "common/recording_files.h"
#include "common/system_time.h"

namespace dvr::bench {
namespace {

constexpr int kKeptLogRows = 1000;
constexpr long kMinimumRecordingSize = 1024;
constexpr const char* kNumberedTables[] = {"log", "recordlog", "addressbook", "downloadlog"};

// What the loop keeps of a row it read.
struct Row {
  // The value of whichever column the caller picks: ID when trimming and renumbering, rowid when
  // checking recordings.
  long long key = 0;
  std::string path;
  bool has_end = false;
};

// Steps a query to its end, fetching every column of every row as the
// library's snapshot cursor does, and keeps the columns asked for (a path
// column below 0: none).
bool ReadRows(const SqlcipherConnection& database, const std::string& statement, int key_column, int path_column,
              int end_column, std::vector<Row>* rows) {
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(database.handle(), statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot read %s\n", statement.c_str());
    return false;
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
    // The text is discarded; fetching it makes this loop pay for reading every column, not just
    // the ones it keeps.
    for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
      sqlite3_column_text(prepared, column);
    }
    Row row;
    row.key = sqlite3_column_int64(prepared, key_column);
    if (path_column >= 0) {
      const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(prepared, path_column));
      row.path = path != nullptr ? path : "";
      // NULL and an empty string both have 0 bytes, so either counts as no end time.
      row.has_end = sqlite3_column_bytes(prepared, end_column) > 0;
    }
    rows->push_back(std::move(row));
  }
  sqlite3_finalize(prepared);
  // The loop also ends on an error, and only SQLITE_DONE means that every row was read. On false,
  // rows may hold part of the table.
  return step == SQLITE_DONE;
}

// Keeps the 1000 rows with the highest IDs. With IDs 1 to 1500, rows[500] holds ID 501, and
// everything below 501 is deleted. The size check also keeps the index subtraction from wrapping
// on a short table.
bool TrimLog(const SqlcipherConnection& database) {
  std::vector<Row> rows;
  if (!ReadRows(database, "SELECT * FROM log ORDER BY ID", 0, -1, -1, &rows)) {
    return false;
  }
  if (rows.size() <= static_cast<std::size_t>(kKeptLogRows)) {
    return true;
  }
  const long long oldest_kept = rows[rows.size() - kKeptLogRows].key;
  return database.Execute("DELETE FROM log WHERE ID < " + std::to_string(oldest_kept));
}

// Closes the gaps so that IDs run from 1: 3, 4, 7 become 1, 2, 3. Going upwards matters: with
// distinct positive IDs a row only ever moves down, to a number that earlier rows have already
// left. Rows already in place cost no update.
bool Renumber(const SqlcipherConnection& database, const std::string& table) {
  std::vector<Row> rows;
  if (!ReadRows(database, "SELECT * FROM " + table + " ORDER BY ID", 0, -1, -1, &rows)) {
    return false;
  }
  const std::string update = "UPDATE " + table + " SET ID = ? WHERE ID = ?";
  const PreparedStatement renumber(database, update.c_str());
  long long expected = 1;
  for (const Row& row : rows) {
    if (row.key != expected) {
      sqlite3_bind_int64(renumber.get(), 1, expected);
      sqlite3_bind_int64(renumber.get(), 2, row.key);
      if (!renumber.Run()) {
        return false;
      }
    }
    ++expected;
  }
  return true;
}

// The time of the index file's last entry; false when there is none or it is
// not a valid time. A cut last entry is dropped as the library does.
bool LastIndexTime(const std::string& index_path, SYSTEMTIME* time) {
  struct stat status {};
  if (stat(index_path.c_str(), &status) != 0) {
    return false;
  }
  // Write access is needed for the ftruncate below, although most of the work is reading.
  const int descriptor = open(index_path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  struct stat opened {};
  bool found = false;
  if (fstat(descriptor, &opened) == 0 && opened.st_size >= static_cast<off_t>(kIndexEntrySize)) {
    // Integer division rounds the size down to whole entries: ten entries and a few stray bytes
    // give the size of ten. A file shorter than one entry never gets here and is left as it is.
    const off_t whole = opened.st_size / static_cast<off_t>(kIndexEntrySize) * static_cast<off_t>(kIndexEntrySize);
    std::array<unsigned char, kIndexEntrySize> entry{};
    // The file is cut only when it has stray bytes. The last whole entry then starts one entry
    // size before the end, and a short read counts as no entry.
    if ((whole == opened.st_size || ftruncate(descriptor, whole) == 0) &&
        pread(descriptor, entry.data(), entry.size(), whole - static_cast<off_t>(kIndexEntrySize)) ==
            static_cast<ssize_t>(entry.size())) {
      *time = DecodeIndexEntry(entry.data()).time;
      // The time has been stored even if it proves invalid, so a caller may use it only when the
      // result is true.
      found = IsValidSystemTime(*time) == 1;
    }
  }
  close(descriptor);
  return found;
}

bool CheckRecordLog(const SqlcipherConnection& database) {
  // The leading rowid shifts the table's own columns by one, which puts EndTime at 3 and FileURL
  // at 6. The rowid serves as the key for the statements below.
  std::vector<Row> rows;
  // rowid, ID, StartTime, EndTime, RecEvent, IP, FileURL, ErrorMark
  if (!ReadRows(database, "SELECT rowid, * FROM recordlog ORDER BY StartTime", 0, 6, 3, &rows)) {
    return false;
  }
  const PreparedStatement remove(database, "DELETE FROM recordlog WHERE rowid = ?");
  const PreparedStatement store_end(database, "UPDATE recordlog SET EndTime = ? WHERE rowid = ?");
  std::array<char, kPathBuffer> index_path{};
  for (const Row& row : rows) {
    struct stat recording {};
    // A row goes when it has no path, its file cannot be found or the file is under 1024 bytes:
    // 1023 is removed, 1024 stays. The rest of the loop body is skipped, as no row is left to give
    // an end time.
    if (row.path.empty() || stat(row.path.c_str(), &recording) != 0 || recording.st_size < kMinimumRecordingSize) {
      sqlite3_bind_int64(remove.get(), 1, row.key);
      remove.Run();
      continue;
    }
    SYSTEMTIME end{};
    MakeIndexPath(row.path.c_str(), index_path.data());
    // The order of the tests means the index file is opened, and perhaps cut, only for a row
    // without an end time. If the index gives no valid time, the row stays without one.
    if (row.has_end || !LastIndexTime(index_path.data(), &end)) {
      continue;
    }
    const std::string text = DateTimeText(end);
    sqlite3_bind_text(store_end.get(), 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(store_end.get(), 2, row.key);
    if (!store_end.Run()) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Trimming comes before renumbering, so that the kept log rows end up as 1 to 1000. An early
// return skips COMMIT, and SQLite rolls back an open transaction when its connection closes.
bool RunPlainStartup(const std::string& database, const std::string& password) {
  const SqlcipherConnection connection(database, password);
  if (!connection.is_open() || !connection.Execute("BEGIN") || !TrimLog(connection)) {
    return false;
  }
  for (const char* table : kNumberedTables) {
    if (!Renumber(connection, table)) {
      return false;
    }
  }
  return CheckRecordLog(connection) && connection.Execute("COMMIT");
}

bool RunPlainCompaction(const std::string& database, const std::string& scratch, const std::string& password) {
  {
    // The inner block ends the connection's life before the database file is removed and replaced
    // below.
    const SqlcipherConnection connection(database, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection.is_open()) {
      return false;
    }
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), "ATTACH DATABASE ? AS scratch KEY ?", -1, &attach, nullptr) !=
        SQLITE_OK) {
      std::fprintf(stderr, "cannot prepare the attach: %s\n", sqlite3_errmsg(connection.handle()));
      return false;
    }
    // Path and password are bound rather than joined into the SQL, so quotes in either need no
    // escaping.
    sqlite3_bind_text(attach, 1, scratch.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(attach, 2, password.c_str(), -1, SQLITE_TRANSIENT);
    const bool attached = sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    if (!attached) {
      std::fprintf(stderr, "cannot attach %s: %s\n", scratch.c_str(), sqlite3_errmsg(connection.handle()));
      return false;
    }
    // sqlcipher_export writes the main database's contents afresh into the scratch one, without
    // the free pages. Detaching then releases the scratch file before it is copied.
    if (!connection.Execute("SELECT sqlcipher_export('scratch'); DETACH DATABASE scratch")) {
      return false;
    }
  }
  std::error_code error;
  std::filesystem::remove(database, error);
  // This call resets error, so a failed remove above does not count by itself: copying over an
  // existing file is allowed. The scratch file is removed only after a successful copy, so a
  // failed one leaves the data there.
  std::filesystem::copy_file(scratch, database, std::filesystem::copy_options::overwrite_existing, error);
  if (error || !std::filesystem::remove(scratch, error)) {
    std::fprintf(stderr, "cannot replace %s with %s: %s\n", database.c_str(), scratch.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace dvr::bench
