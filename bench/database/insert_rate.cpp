/*
 * Times the same one-row insert through the library and through a direct SQLCipher connection, so
 * that the two rates can be compared. StoredDurability comes first: it reads the journal mode the
 * library left in its file, and RawInserter then applies those settings to its own connection.
 * Both sides build their address lists before the clock starts, and both send many-thread runs
 * through InsertConcurrently. A failed row gives -1 from the one-thread timings and ok = false
 * from the many-thread ones.
 */
#include "bench/database/insert_rate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/database/startup_workload.h"
#include "database/durability.h"

namespace dvr::bench {
namespace {

constexpr int kBaseYear = 1900;
// The last part of an address runs from 0 to 249, within what one part of an IPv4 address can
// hold.
constexpr int kAddressesPerSubnet = 250;
constexpr double kPercentile = 0.99;

// The current local time to the second, as the library stores "LogTime".
std::string LocalTimeText() {
  // InsertOne calls this from many threads at once, hence localtime_r with a local buffer:
  // localtime would share one static result. tm_year counts from 1900 and tm_mon from 0, so 124
  // and 0 become 2024 and 1.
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
  // The empty test is needed because find_first_not_of returns npos for an empty string too.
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
  // The text belongs to SQLite and lasts only as long as the statement's current row, so it is
  // copied. A null becomes "", which the name check below turns into nullopt.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
  durability.journal_mode = text != nullptr ? text : "";
  durability.synchronous = keepbook::kSynchronousLevel;
  durability.checkpoint_pages = keepbook::kCheckpointPages;
  if (!IsModeName(durability.journal_mode)) {
    return std::nullopt;
  }
  return durability;
}

ConcurrentFigures InsertConcurrently(int threads, int rows_per_thread,
                                     const std::function<bool(int thread, int row)>& insert) {
  // One list per thread, sized before any thread starts, so that each thread appends to its own
  // without a lock and the outer vector never moves.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
  std::atomic<int> failed{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int thread = 0; thread < threads; ++thread) {
    // The loop variable is captured by value because it changes while the threads run. The rest is
    // captured by reference and outlives the threads, which are joined below.
    writers.emplace_back([&, thread] {
      std::vector<double>& own = latencies[static_cast<std::size_t>(thread)];
      own.reserve(static_cast<std::size_t>(rows_per_thread));
      // Threads wait here until all have been created; otherwise the first would write for a while
      // without competition.
      while (!go) {
        std::this_thread::yield();
      }
      for (int row = 0; row < rows_per_thread; ++row) {
        const auto start = std::chrono::steady_clock::now();
        failed += insert(thread, row) ? 0 : 1;
        own.push_back(SecondsSince(start) * 1e3);
      }
    });
  }
  // The clock starts just before the gate opens and stops after the last join, so the total covers
  // the slowest thread but not thread creation.
  const auto start = std::chrono::steady_clock::now();
  go = true;
  for (std::thread& writer : writers) {
    writer.join();
  }
  ConcurrentFigures figures;
  figures.seconds = SecondsSince(start);
  std::vector<double> all;
  for (const std::vector<double>& own : latencies) {
    all.insert(all.end(), own.begin(), own.end());
  }
  std::sort(all.begin(), all.end());
  figures.rows = static_cast<int>(all.size());
  if (!all.empty()) {
    // Nearest-rank percentile: for 250 calls 0.99 * 250 = 247.5 rounds up to rank 248, which is
    // index 247. The lower bound of 1 keeps the unsigned subtraction from wrapping.
    const auto rank = static_cast<std::size_t>(std::ceil(kPercentile * static_cast<double>(all.size())));
    figures.p99_milliseconds = all[std::max<std::size_t>(rank, 1) - 1];
    figures.max_milliseconds = all.back();
  }
  figures.ok = failed == 0;
  return figures;
}

// Each thread repeats one address of its own for all its rows, so the row number is ignored and
// the list is only read while threads run.
ConcurrentFigures LibraryConcurrentInserts(const dvr::test::KeepbookExports& keepbook, int threads,
                                           int rows_per_thread) {
  const std::vector<std::string> addresses = Addresses(threads);
  return InsertConcurrently(threads, rows_per_thread, [&](int thread, int) {
    return keepbook.DBAddRecord(KEEPBOOK_LOG_LOGIN, addresses[static_cast<std::size_t>(thread)].c_str()) == 1;
  });
}

// Stops at the first call that does not return 1, since a rate over partly written rows would mean
// nothing.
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
        connection_.Execute("PRAGMA synchronous = " + std::to_string(durability.synchronous)) &&
        connection_.Execute("PRAGMA wal_autocheckpoint = " + std::to_string(durability.checkpoint_pages));
}

bool RawInserter::InsertOne(const std::string& address) {
  const std::string time = LocalTimeText();
  // The statement's bindings and next_id_ are shared by all callers, so binding and running form
  // one turn. The time text is made before the lock to keep that turn short.
  const std::lock_guard<std::mutex> lock(turn_);
  // IDs continue across batches: after 250 rows the next batch starts at 251. A failed insert
  // still uses up its number.
  sqlite3_bind_int(insert_.get(), 1, next_id_++);
  sqlite3_bind_text(insert_.get(), 2, time.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_.get(), 3, address.c_str(), -1, SQLITE_TRANSIENT);
  return insert_.Run();
}

double RawInserter::InsertSeconds(int rows) {
  const std::vector<std::string> addresses = Addresses(rows);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& address : addresses) {
    if (!InsertOne(address)) {
      return -1;
    }
  }
  return SecondsSince(start);
}

// The wait for the lock in InsertOne falls inside each timed call, so the latencies include
// queueing behind the other threads.
ConcurrentFigures RawInserter::ConcurrentInserts(int threads, int rows_per_thread) {
  const std::vector<std::string> addresses = Addresses(threads);
  return InsertConcurrently(threads, rows_per_thread,
                            [&](int thread, int) { return InsertOne(addresses[static_cast<std::size_t>(thread)]); });
}

}  // namespace dvr::bench
