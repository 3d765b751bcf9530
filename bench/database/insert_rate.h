// Single-row inserts into "log", each committed on its own as every
// DBAddRecord is: the library's DBAddRecord against one prepared INSERT run
// directly with the same durability settings, from one thread and from many
// at once.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "bench/database/sqlcipher_connection.h"
#include "tests/database/system/keepbook_host.h"

namespace dvr::bench {

// The journal mode, synchronous level and checkpoint interval of a
// connection.
struct Durability {
  std::string journal_mode;
  int synchronous = 0;
  int checkpoint_pages = 0;
};

// The settings of the library's connection to the database it writes: the
// journal mode stored in the file (a library that switched it to "wal"
// leaves it so), and the synchronous level and checkpoint interval this
// build of the library sets (database/durability.h). The library refuses
// PRAGMA from its host, so its own connection cannot be asked. nullopt when
// the file cannot be read.
std::optional<Durability> StoredDurability(const std::string& database, const std::string& password);

// Rows inserted by many threads at once, each call timed on its own.
struct ConcurrentFigures {
  int rows = 0;
  double seconds = 0;
  double p99_milliseconds = 0;  // 99th percentile of one call
  double max_milliseconds = 0;
  bool ok = false;              // every call wrote its row
};

// Runs insert(thread, row) for rows_per_thread rows on each of threads
// threads started together; insert returns whether its row was written.
ConcurrentFigures InsertConcurrently(int threads, int rows_per_thread,
                                     const std::function<bool(int thread, int row)>& insert);

// DBAddRecord kind 1 from threads threads at once on the library's open
// database.
ConcurrentFigures LibraryConcurrentInserts(const dvr::test::KeepbookExports& keepbook, int threads,
                                           int rows_per_thread);

// Seconds that rows DBAddRecord kind 1 calls take on the library's open
// database; negative when a row is not written.
double LibraryInsertSeconds(const dvr::test::KeepbookExports& keepbook, int rows);

// One connection of its own with the durability given and one prepared
// INSERT of a "log" row with the values DBAddRecord kind 1 writes.
class RawInserter {
 public:
  RawInserter(const std::string& database, const std::string& password, const Durability& durability);
  bool ok() const { return ok_; }
  // Seconds that rows inserts take; negative on failure.
  double InsertSeconds(int rows);
  // The same insert from threads threads at once; one statement, taken in
  // turn, as the library's one connection is.
  ConcurrentFigures ConcurrentInserts(int threads, int rows_per_thread);

 private:
  bool InsertOne(const std::string& address);

  SqlcipherConnection connection_;
  PreparedStatement insert_;
  bool ok_ = false;
  std::mutex turn_;
  int next_id_ = 1;
};

}  // namespace dvr::bench
