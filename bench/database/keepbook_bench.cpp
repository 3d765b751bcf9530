// Keepbook benchmark, driven through dlopen/dlsym as a host drives the
// library. Prints, in one run:
//   - the time of DBDllInitial on a database with 1 500 "log" rows and, in
//     turn, each size of "recordlog" rows (10 000 and 100 000 unless sizes
//     are given as arguments) whose recording and index files exist, beside
//     a plain SQLCipher program doing the same reads, file checks and
//     updates in one transaction (and, apart, the plain compaction pass);
//   - DBAddRecord rows per second beside one prepared INSERT run directly
//     with the durability settings the library's database carries, from one
//     thread, and from 16 threads at once with the 99th percentile and the
//     longest of one call's latency; beside them the same rows from one
//     thread, whose longest call waits for no other writer, only for the
//     database (a checkpoint).
// Goals: start-up within 2x of the plain loop and linear in the rows; at
// least half the raw insert rate; with 16 writers a call's 99th percentile
// under 2 ms.
//
//   keepbook_bench [--library PATH] [--inserts-only] [--writer-rows N] [recordlog rows ...]
//
// --library measures another build of the library (the same exports), for
// a before-and-after figure on one machine; --writer-rows sets the rows each
// of the 16 writers adds (500).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/database/insert_rate.h"
#include "bench/database/plain_startup.h"
#include "bench/database/sqlcipher_connection.h"
#include "bench/database/startup_workload.h"
#include "database/password_setting.h"
#include "tests/database/system/database_placement.h"
#include "tests/database/system/keepbook_host.h"
#include "tools/database_builder.h"

namespace {

using dvr::bench::kLogRows;

constexpr const char kLibraryPath[] = KEEPBOOK_BENCH_LIBRARY_PATH;
constexpr const char kSchemaPath[] = KEEPBOOK_BENCH_SCHEMA_PATH;
constexpr const char kDatabaseName[] = "DvrData.mdb";
const std::vector<int> kDefaultRecordRows = {10000, 100000};
// 2 000 rows each, in alternating batches.
constexpr int kInsertBatch = 250;
constexpr int kInsertBatches = 8;
constexpr int kKeptLogRows = 1000;
constexpr int kDatabaseVersion = 4;
constexpr double kStartupGoal = 2.0;
constexpr int kStartupRepetitions = 2;
constexpr double kInsertGoal = 0.5;
constexpr int kConcurrentWriters = 16;
constexpr int kDefaultRowsPerWriter = 500;
constexpr double kLatencyGoalMilliseconds = 2.0;

double Seconds(const std::function<bool()>& work, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh copy of source placed for DBDllInitial in folder; nullopt (and the
// reason on stderr) when it cannot be made.
std::optional<dvr::test::DatabasePlacement> PlacedCopy(const std::string& source, const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto placement = dvr::test::PlaceDatabase(folder, kDatabaseName);
  if (!placement ||
      !std::filesystem::copy_file(source, placement->database, std::filesystem::copy_options::overwrite_existing,
                                  error)) {
    std::fprintf(stderr, "cannot copy %s into %s\n", source.c_str(), folder.c_str());
    return std::nullopt;
  }
  return placement;
}

// Whether a start-up did its work on the copy: the log trimmed, every end time
// filled in.
bool StartupDone(const std::string& database, const std::string& password, int record_rows) {
  const dvr::bench::SqlcipherConnection connection(database, password);
  return connection.QueryInteger("SELECT count(*) FROM log") == kKeptLogRows &&
         connection.QueryInteger("SELECT max(ID) FROM log") == kKeptLogRows &&
         connection.QueryInteger("SELECT count(*) FROM recordlog WHERE EndTime IS NOT NULL AND EndTime <> ''") ==
             record_rows;
}

struct StartupFigures {
  int rows = 0;
  double library = 0;
  double plain = 0;
  double compaction = 0;
};

// One timing of each of the three on a fresh copy of workload.
bool TimeStartupOnce(const dvr::test::KeepbookExports& keepbook, const std::string& workload, const std::string& run,
                     const std::string& password, int record_rows, StartupFigures* figures) {
  const auto library_copy = PlacedCopy(workload, run + "/library");
  const auto plain_copy = PlacedCopy(workload, run + "/plain");
  const auto compaction_copy = PlacedCopy(workload, run + "/compaction");
  if (!library_copy || !plain_copy || !compaction_copy) {
    return false;
  }
  bool ok = false;
  figures->library = Seconds(
      [&] {
        keepbook.DBDllInitial(library_copy->folder.c_str(), library_copy->database.c_str());
        return true;
      },
      &ok);
  keepbook.DBDllClose();
  if (!StartupDone(library_copy->database, password, record_rows)) {
    std::printf("  warning: DBDllInitial did not trim the log or fill every end time at %d rows\n", record_rows);
  }
  figures->plain = Seconds([&] { return dvr::bench::RunPlainStartup(plain_copy->database, password); }, &ok);
  if (!ok || !StartupDone(plain_copy->database, password, record_rows)) {
    std::fprintf(stderr, "the plain start-up failed\n");
    return false;
  }
  figures->compaction = Seconds(
      [&] {
        return dvr::bench::RunPlainCompaction(compaction_copy->database, compaction_copy->scratch_path, password);
      },
      &ok);
  return ok;
}

// The best of kStartupRepetitions timings of each, since the disk's flushes
// vary from run to run.
bool MeasureStartup(const dvr::test::KeepbookExports& keepbook, const std::string& base, const std::string& password,
                    int record_rows, StartupFigures* best) {
  const std::string run = base + "/startup-" + std::to_string(record_rows);
  const std::string workload = run + "/workload.mdb";
  std::error_code error;
  std::filesystem::create_directories(run, error);
  if (!dvr::bench::MakeStartupWorkload(kSchemaPath, workload, password, run + "/files", record_rows)) {
    return false;
  }
  best->rows = record_rows;
  for (int repetition = 0; repetition < kStartupRepetitions; ++repetition) {
    StartupFigures figures;
    if (!TimeStartupOnce(keepbook, workload, run + "/" + std::to_string(repetition), password, record_rows, &figures)) {
      return false;
    }
    const bool first = repetition == 0;
    best->library = first ? figures.library : std::min(best->library, figures.library);
    best->plain = first ? figures.plain : std::min(best->plain, figures.plain);
    best->compaction = first ? figures.compaction : std::min(best->compaction, figures.compaction);
  }
  std::filesystem::remove_all(run, error);
  return true;
}

void PrintStartup(const std::vector<StartupFigures>& all) {
  std::printf(
      "DBDllInitial on %d \"log\" rows and N \"recordlog\" rows with their files, against a plain SQLCipher\n"
      "program doing the same reads, file checks and updates in one transaction (goal: within %.0fx),\n"
      "and apart the plain compaction pass that DBDllInitial also makes; best of %d runs each\n",
      kLogRows, kStartupGoal, kStartupRepetitions);
  std::printf("%10s %14s %12s %7s %12s %16s %14s %12s\n", "N", "DBDllInitial", "plain loop", "ratio", "compaction",
              "ratio to both", "rows/s", "us/row");
  for (const StartupFigures& figures : all) {
    std::printf("%10d %13.3fs %11.3fs %6.2fx %11.3fs %15.2fx %14.0f %12.2f\n", figures.rows, figures.library,
                figures.plain, figures.library / figures.plain, figures.compaction,
                figures.library / (figures.plain + figures.compaction), figures.rows / figures.library,
                figures.library * 1e6 / figures.rows);
  }
  for (std::size_t next = 1; next < all.size(); ++next) {
    const StartupFigures& small = all[next - 1];
    const StartupFigures& large = all[next];
    std::printf("growth %d -> %d rows (x%.1f): DBDllInitial x%.2f, plain loop x%.2f\n", small.rows, large.rows,
                static_cast<double>(large.rows) / small.rows, large.library / small.library, large.plain / small.plain);
  }
}

// A database from the schema without rows, in base, that the insert
// measurements copy; nullopt (and the reason on stderr) when it cannot be
// built.
std::optional<std::string> EmptyDatabase(const std::string& base, const std::string& password) {
  const std::string empty = base + "/empty.mdb";
  std::string error;
  if (!tools::BuildDatabase(kSchemaPath, empty, kDatabaseVersion, password, &error)) {
    std::fprintf(stderr, "cannot build %s: %s\n", empty.c_str(), error.c_str());
    return std::nullopt;
  }
  return empty;
}

// Alternates batches of the library's and the raw inserts so that both meet
// the same state of the disk; prints the rates of the totals.
bool MeasureInserts(const dvr::test::KeepbookExports& keepbook, const std::string& base, const std::string& empty,
                    const std::string& password) {
  const auto library_copy = PlacedCopy(empty, base + "/insert-library");
  const auto raw_copy = PlacedCopy(empty, base + "/insert-raw");
  if (!library_copy || !raw_copy) {
    return false;
  }
  keepbook.DBDllInitial(library_copy->folder.c_str(), library_copy->database.c_str());
  double library = dvr::bench::LibraryInsertSeconds(keepbook, kInsertBatch);
  const std::optional<dvr::bench::Durability> durability =
      dvr::bench::StoredDurability(library_copy->database, password);
  if (library < 0 || !durability) {
    keepbook.DBDllClose();
    std::fprintf(stderr, "DBAddRecord failed or %s cannot be read\n", library_copy->database.c_str());
    return false;
  }
  dvr::bench::RawInserter raw_inserter(raw_copy->database, password, *durability);
  double raw = raw_inserter.ok() ? raw_inserter.InsertSeconds(kInsertBatch) : -1;
  for (int batch = 1; batch < kInsertBatches && library >= 0 && raw >= 0; ++batch) {
    const double library_batch = dvr::bench::LibraryInsertSeconds(keepbook, kInsertBatch);
    const double raw_batch = raw_inserter.InsertSeconds(kInsertBatch);
    library = library_batch < 0 ? -1 : library + library_batch;
    raw = raw_batch < 0 ? -1 : raw + raw_batch;
  }
  keepbook.DBDllClose();
  std::printf(
      "\nDBAddRecord against a raw prepared INSERT, one commit per row, journal_mode %s (as stored in the\n"
      "library's database), synchronous %d and wal_autocheckpoint %d (as this build of the library sets\n"
      "them) (goal: at least %.0f%% of the raw rate)\n",
      durability->journal_mode.c_str(), durability->synchronous, durability->checkpoint_pages, kInsertGoal * 100);
  std::printf("%10s %18s %18s %7s\n", "rows", "DBAddRecord rows/s", "raw INSERT rows/s", "ratio");
  const int rows = kInsertBatch * kInsertBatches;
  if (library < 0 || raw < 0) {
    std::printf("%10d %18s %18s\n", rows, library < 0 ? "failed" : "", raw < 0 ? "failed" : "");
    return false;
  }
  std::printf("%10d %18.0f %18.0f %6.2fx\n", rows, rows / library, rows / raw, raw / library);
  return true;
}

void PrintConcurrent(const char* name, const dvr::bench::ConcurrentFigures& figures) {
  std::printf("%-21s %8d %12.0f %12.3f %12.3f %s\n", name, figures.rows, figures.rows / figures.seconds,
              figures.p99_milliseconds, figures.max_milliseconds, figures.ok ? "" : "(rows failed)");
}

// kConcurrentWriters threads writing at once, through the library and
// through one raw connection with the same settings, each on a fresh copy.
bool MeasureConcurrentInserts(const dvr::test::KeepbookExports& keepbook, const std::string& base,
                              const std::string& empty, const std::string& password, int rows_per_writer) {
  const auto library_copy = PlacedCopy(empty, base + "/concurrent-library");
  const auto single_copy = PlacedCopy(empty, base + "/concurrent-single");
  const auto raw_copy = PlacedCopy(empty, base + "/concurrent-raw");
  if (!library_copy || !single_copy || !raw_copy) {
    return false;
  }
  // The same rows from one thread: its longest call waits for no other
  // writer, only for the database (a checkpoint).
  keepbook.DBDllInitial(single_copy->folder.c_str(), single_copy->database.c_str());
  const dvr::bench::ConcurrentFigures single =
      dvr::bench::LibraryConcurrentInserts(keepbook, 1, kConcurrentWriters * rows_per_writer);
  keepbook.DBDllClose();
  keepbook.DBDllInitial(library_copy->folder.c_str(), library_copy->database.c_str());
  const dvr::bench::ConcurrentFigures library =
      dvr::bench::LibraryConcurrentInserts(keepbook, kConcurrentWriters, rows_per_writer);
  const std::optional<dvr::bench::Durability> durability =
      dvr::bench::StoredDurability(library_copy->database, password);
  keepbook.DBDllClose();
  if (!durability) {
    std::fprintf(stderr, "%s cannot be read\n", library_copy->database.c_str());
    return false;
  }
  dvr::bench::RawInserter raw_inserter(raw_copy->database, password, *durability);
  if (!raw_inserter.ok()) {
    return false;
  }
  const dvr::bench::ConcurrentFigures raw = raw_inserter.ConcurrentInserts(kConcurrentWriters, rows_per_writer);
  std::printf(
      "\n%d threads writing at once, one commit per row, journal_mode %s, synchronous %d, wal_autocheckpoint %d\n"
      "(goal: the 99th percentile of one DBAddRecord under %.0f ms)\n",
      kConcurrentWriters, durability->journal_mode.c_str(), durability->synchronous, durability->checkpoint_pages,
      kLatencyGoalMilliseconds);
  std::printf("%-21s %8s %12s %12s %12s\n", "", "rows", "rows/s", "p99 ms", "max ms");
  PrintConcurrent("DBAddRecord", library);
  PrintConcurrent("raw INSERT", raw);
  PrintConcurrent("DBAddRecord, 1 thread", single);
  std::printf("raw INSERT rate / DBAddRecord rate: %.2fx\n", (raw.rows / raw.seconds) / (library.rows / library.seconds));
  return library.ok && raw.ok && single.ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library_path = kLibraryPath;
  bool inserts_only = false;
  int rows_per_writer = kDefaultRowsPerWriter;
  std::vector<int> sizes;
  for (int argument = 1; argument < argc; ++argument) {
    const std::string text = argv[argument];
    if (text == "--library" && argument + 1 < argc) {
      library_path = argv[++argument];
    } else if (text == "--writer-rows" && argument + 1 < argc) {
      rows_per_writer = std::max(1, std::atoi(argv[++argument]));
    } else if (text == "--inserts-only") {
      inserts_only = true;
    } else {
      sizes.push_back(std::atoi(argv[argument]));
    }
  }
  if (sizes.empty() && !inserts_only) {
    sizes = kDefaultRecordRows;
  }
  const dvr::test::KeepbookHost host(library_path);
  if (!host.ok()) {
    std::fprintf(stderr, "%s\n", host.error().c_str());
    return 1;
  }
  std::printf("library: %s\n\n", library_path.c_str());
  std::string base = (std::filesystem::temp_directory_path() / "keepbook-bench-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const std::string password = keepbook::DatabasePassword();
  std::vector<StartupFigures> startup;
  bool ok = true;
  for (int rows : sizes) {
    StartupFigures figures;
    ok = rows > 0 && MeasureStartup(host.exports(), base, password, rows, &figures);
    if (!ok) {
      std::fprintf(stderr, "the start-up measurement at %d rows failed\n", rows);
      break;
    }
    startup.push_back(figures);
  }
  if (!startup.empty()) {
    PrintStartup(startup);
  }
  const std::optional<std::string> empty = EmptyDatabase(base, password);
  ok = empty && MeasureInserts(host.exports(), base, *empty, password) && ok;
  ok = empty && MeasureConcurrentInserts(host.exports(), base, *empty, password, rows_per_writer) && ok;
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return ok ? 0 : 1;
}
