// A host process for the system tests that need a process of their own.
//
//   keepbook_writer <library> append <folder> <database> <tag>
//     Opens the database and adds download-log rows whose file path is
//     "<tag>-<n>" for n = 0, 1, ... until it is killed; after each row that
//     DBAddRecord reports written (each is committed on its own) it prints n
//     on a line of its own. Download-log rows are used because start-up
//     trims no download log and checks no file for it, so every committed
//     row must still be there at the next start.
//
//   keepbook_writer <library> preloaded <folder> <database>
//     Loads a plain libsqlite3 into the process first (RTLD_GLOBAL), then the
//     library, opens the database, adds the log row "preloaded-row" and
//     prints "added <DBAddRecord result>" and "rows <DBOpenTable result of
//     SELECT * FROM log>".
//
// Exit status 0 when done, 1 when a row could not be written, 2 on a usage
// or loading error.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "tests/database/system/keepbook_host.h"
#include "tests/database/system/keepbook_records.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kWriteFailed = 1;
constexpr const char kPlainSqlite[] = "libsqlite3.so.0";
constexpr const char kWriterAddress[] = "192.168.7.7";

int Append(const dvr::test::KeepbookExports& keepbook, const std::string& tag) {
  for (long row = 0;; ++row) {
    const KeepbookDownloadLog record = dvr::test::DownloadLogRecord(kWriterAddress, tag + "-" + std::to_string(row));
    if (keepbook.DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &record) != 1) {
      std::printf("failed %ld\n", row);
      return kWriteFailed;
    }
    std::printf("%ld\n", row);
    std::fflush(stdout);
  }
}

int AddWithPlainSqliteLoaded(const dvr::test::KeepbookExports& keepbook) {
  const int added = keepbook.DBAddRecord(KEEPBOOK_LOG_LOGIN, "preloaded-row");
  const int rows = keepbook.DBOpenTable("SELECT * FROM log");
  keepbook.DBCloseTable();
  std::printf("added %d\nrows %d\n", added, rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <library> append|preloaded <folder> <database> [tag]\n", argv[0]);
    return kUsageError;
  }
  const std::string mode = argv[2];
  const bool preloaded = mode == "preloaded";
  if (!preloaded && (mode != "append" || argc < 6)) {
    std::fprintf(stderr, "unknown mode or missing tag\n");
    return kUsageError;
  }
  // Loaded before the library and never unloaded, as a host that uses a plain
  // SQLite of its own would have it.
  if (preloaded && dlopen(kPlainSqlite, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", kPlainSqlite, dlerror());
    return kUsageError;
  }
  const dvr::test::KeepbookHost host(argv[1]);
  if (!host.ok()) {
    std::fprintf(stderr, "%s\n", host.error().c_str());
    return kUsageError;
  }
  host->DBDllInitial(argv[3], argv[4]);
  const int status = preloaded ? AddWithPlainSqliteLoaded(host.exports()) : Append(host.exports(), argv[5]);
  host->DBDllClose();
  return status;
}
