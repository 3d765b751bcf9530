#include "database/log_records.h"

#include <array>
#include <optional>
#include <string>

#include "database/date_time_text.h"
#include "database/record_fields.h"
#include "keepbook.h"
#include "platform/local_time.h"

namespace keepbook {
namespace {

// Higher bits are ignored: 0x102 is looked up as 2, and 0x100 becomes 0, which matches no entry.
constexpr unsigned int kKindMask = 0xFF;

// Each kLog entry needs an event text, since InsertEvent makes a string_view of it and a null
// pointer there is undefined. Only kRecordLog entries have their record_event read.
struct RecordKind {
  unsigned int kind;
  LogTable table;
  const char* event;     // "log": the Event text
  int64_t record_event;  // "recordlog": the RecEvent number
};

constexpr std::array<RecordKind, 8> kRecordKinds = {{
    {KEEPBOOK_LOG_LOGIN, LogTable::kLog, "Login", 0},
    {KEEPBOOK_LOG_LOGOUT, LogTable::kLog, "Logout", 0},
    {KEEPBOOK_LOG_RELOGIN, LogTable::kLog, "Relogin", 0},
    {KEEPBOOK_RECORD_LOG_1, LogTable::kRecordLog, nullptr, 1},
    {KEEPBOOK_RECORD_LOG_2, LogTable::kRecordLog, nullptr, 2},
    {KEEPBOOK_RECORD_LOG_3, LogTable::kRecordLog, nullptr, 3},
    {KEEPBOOK_ADDRESS_BOOK, LogTable::kAddressBook, nullptr, 0},
    {KEEPBOOK_DOWNLOAD_LOG, LogTable::kDownloadLog, nullptr, 0},
}};

constexpr const char* kInsertLog = "INSERT INTO log (ID, LogTime, Event, IP) VALUES (?, ?, ?, ?)";
// A new row has no end time; if none is stored later, RunRecordLogUpkeep takes it from the index
// file at a later start.
constexpr const char* kInsertRecordLog =
    "INSERT INTO recordlog (ID, StartTime, EndTime, RecEvent, IP, FileURL, ErrorMark) "
    "VALUES (?, ?, NULL, ?, ?, ?, 0)";
constexpr const char* kInsertAddressBook =
    "INSERT INTO addressbook (ID, IpAddress, Port, UserName, Password) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kInsertDownloadLog =
    "INSERT INTO downloadlog (ID, LogTime, IP, HostName, StartTime, FileUrl, Reserve, Error) "
    "VALUES (?, ?, ?, ?, ?, ?, 0, 0)";

// The highest ID of each log table, in the order of LogTable.
constexpr std::array<const char*, kLogTableCount> kHighestIdentifier = {
    "SELECT max(ID) FROM log", "SELECT max(ID) FROM recordlog", "SELECT max(ID) FROM addressbook",
    "SELECT max(ID) FROM downloadlog"};

// The ID after the highest one table holds (1 when it is empty); nullopt
// when it cannot be read. Read under the write lock, it counts the rows
// every other connection to the file added.
std::optional<int32_t> StoredNextIdentifier(Connection& connection, LogTable table) {
  StatementRun highest = connection.Cached(kHighestIdentifier[static_cast<std::size_t>(table)]);
  if (highest.Step() != SQLITE_ROW) return std::nullopt;
  return ClampIdentifier(sqlite3_column_int64(highest.handle(), 0) + 1);
}

const RecordKind* FindKind(unsigned int kind) {
  for (const RecordKind& entry : kRecordKinds) {
    if (entry.kind == (kind & kKindMask)) return &entry;
  }
  return nullptr;
}

// For this table the record is no struct but a NUL-terminated string, stored as IP. It carries no
// time, so the caller passes the time of the call.
bool InsertEvent(Connection& connection, int32_t id, const RecordKind& kind, const SYSTEMTIME& called,
                 const void* record) {
  const std::optional<std::string> now = DateTimeText(called);
  return connection.Execute(kInsertLog, {int64_t{id}, TextOrNull(now), std::string_view(kind.event),
                                         std::string_view(static_cast<const char*>(record))});
}

// A start time that DateTimeText cannot express does not stop the insert: TextOrNull takes the
// empty optional, and the upkeep can repair the start later.
bool InsertRecordLog(Connection& connection, int32_t id, const RecordKind& kind, const void* record) {
  const std::optional<std::string> start = DateTimeText(FieldTime(record, offsetof(KeepbookRecordLog, start_time)));
  return connection.Execute(
      kInsertRecordLog,
      {int64_t{id}, TextOrNull(start), kind.record_event,
       FieldText(record, offsetof(KeepbookRecordLog, address), sizeof(KeepbookRecordLog::address)),
       FieldText(record, offsetof(KeepbookRecordLog, file_path), sizeof(KeepbookRecordLog::file_path))});
}

bool InsertAddressBook(LibraryState& state, int32_t id, const void* record) {
  const std::optional<std::string> password =
      state.protection.Protect(FieldText(record, offsetof(LoginParams, password), sizeof(LoginParams::password)));
  if (!password) return false;  // never stored in clear
  // The port is read as an unsigned 16-bit number before it is widened, so 40000 is stored as
  // 40000 and not as -25536.
  return state.connection->Execute(
      kInsertAddressBook, {int64_t{id}, FieldText(record, offsetof(LoginParams, address), sizeof(LoginParams::address)),
                           int64_t{FieldNumber<uint16_t>(record, offsetof(LoginParams, port))},
                           FieldText(record, offsetof(LoginParams, user_name), sizeof(LoginParams::user_name)),
                           std::string_view(*password)});
}

bool InsertDownloadLog(Connection& connection, int32_t id, const void* record) {
  const std::optional<std::string> logged = DateTimeText(FieldTime(record, offsetof(KeepbookDownloadLog, log_time)));
  const std::optional<std::string> start = DateTimeText(FieldTime(record, offsetof(KeepbookDownloadLog, start_time)));
  return connection.Execute(
      kInsertDownloadLog,
      {int64_t{id}, TextOrNull(logged),
       FieldText(record, offsetof(KeepbookDownloadLog, address), sizeof(KeepbookDownloadLog::address)),
       FieldText(record, offsetof(KeepbookDownloadLog, host_name), sizeof(KeepbookDownloadLog::host_name)),
       TextOrNull(start),
       FieldText(record, offsetof(KeepbookDownloadLog, file_path), sizeof(KeepbookDownloadLog::file_path))});
}

bool Insert(LibraryState& state, int32_t id, const RecordKind& kind, const SYSTEMTIME& called, const void* record) {
  Connection& connection = *state.connection;
  switch (kind.table) {
    case LogTable::kLog:
      return InsertEvent(connection, id, kind, called, record);
    case LogTable::kRecordLog:
      return InsertRecordLog(connection, id, kind, record);
    case LogTable::kAddressBook:
      return InsertAddressBook(state, id, record);
    case LogTable::kDownloadLog:
      return InsertDownloadLog(connection, id, record);
  }
  return false;
}

}  // namespace

int AddLogRecord(LibraryState& state, unsigned int kind, const void* record) {
  const RecordKind* entry = FindKind(kind);
  if (entry == nullptr || record == nullptr) return 0;
  const SYSTEMTIME called = platform::LocalTimeNow();
  std::lock_guard<std::mutex> lock(state.guard);
  if (!state.connection) {
    state.counters.Take(entry->table);  // used up all the same
    return 0;
  }
  // The ID comes from the file under the write lock, not from the counter
  // alone: another process writing the same file has its own counters, and
  // no connection can add a row between this read and the insert.
  Transaction transaction(*state.connection);
  const std::optional<int32_t> stored =
      transaction.is_open() ? StoredNextIdentifier(*state.connection, entry->table) : std::nullopt;
  const int32_t id = state.counters.TakeAtLeast(entry->table, stored.value_or(0));
  if (!stored) return 0;
  return Insert(state, id, *entry, called, record) && transaction.Commit() ? 1 : 0;
}

}  // namespace keepbook
