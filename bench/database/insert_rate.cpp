#include "bench/database/insert_rate.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "bench/database/startup_workload.h"

namespace dvr::bench {
namespace {

constexpr int kBaseYear = 1900;
constexpr int kAddressesPerSubnet = 250;

// The current local time to the second, as the library stores "LogTime".
std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  SYSTEMTIME time{};
  time.wYear = static_cast<uint16_t>(local.tm_year + kBaseYear);
  time.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  time.wDay = static_cast<uint16_t>(local.tm_mday);
  time.wHour = static_cast<uint16_t>(local.tm_hour);
  time.wMinute = static_cast<uint16_t>(local.tm_min);
  time.wSecond = static_cast<uint16_t>(local.tm_sec);
  return DateTimeText(time);
}

std::vector<std::string> Addresses(int rows) {
  std::vector<std::string> addresses;
  for (int row = 0; row < rows; ++row) {
    addresses.push_back("10.1." + std::to_string(row / kAddressesPerSubnet) + "." +
                        std::to_string(row % kAddressesPerSubnet));
  }
  return addresses;
}

// A journal mode as SQLite names them: lower-case letters only, so that it
// can stand in a PRAGMA.
bool IsModeName(const std::string& mode) {
  return !mode.empty() && mode.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::optional<Durability> StoredDurability(const std::string& database, const std::string& password) {
  const SqlcipherConnection connection(database, password);
  if (!connection.is_open()) {
    return std::nullopt;
  }
  const PreparedStatement mode(connection, "PRAGMA journal_mode");
  if (!mode.ok() || sqlite3_step(mode.get()) != SQLITE_ROW) {
    return std::nullopt;
  }
  Durability durability;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
  durability.journal_mode = text != nullptr ? text : "";
  durability.synchronous = static_cast<int>(connection.QueryInteger("PRAGMA synchronous"));
  if (!IsModeName(durability.journal_mode) || durability.synchronous < 0) {
    return std::nullopt;
  }
  return durability;
}

double LibraryInsertSeconds(const dvr::test::KeepbookExports& keepbook, int rows) {
  const std::vector<std::string> addresses = Addresses(rows);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& address : addresses) {
    if (keepbook.DBAddRecord(KEEPBOOK_LOG_LOGIN, address.c_str()) != 1) {
      return -1;
    }
  }
  return SecondsSince(start);
}

RawInserter::RawInserter(const std::string& database, const std::string& password, const Durability& durability)
    : connection_(database, password),
      insert_(connection_, "INSERT INTO log (ID, LogTime, Event, IP) VALUES (?, ?, 'Login', ?)") {
  ok_ = insert_.ok() && IsModeName(durability.journal_mode) &&
        connection_.Execute("PRAGMA journal_mode = " + durability.journal_mode) &&
        connection_.Execute("PRAGMA synchronous = " + std::to_string(durability.synchronous));
}

double RawInserter::InsertSeconds(int rows) {
  const std::vector<std::string> addresses = Addresses(rows);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& address : addresses) {
    const std::string time = LocalTimeText();
    sqlite3_bind_int(insert_.get(), 1, next_id_++);
    sqlite3_bind_text(insert_.get(), 2, time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_.get(), 3, address.c_str(), -1, SQLITE_TRANSIENT);
    if (!insert_.Run()) {
      return -1;
    }
  }
  return SecondsSince(start);
}

}  // namespace dvr::bench
