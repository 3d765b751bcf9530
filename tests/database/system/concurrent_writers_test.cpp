// DBAddRecord called from many threads at once, as the live library's
// threads and the host's do: every call gets an ID of its own and writes its
// row.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/database/system/keepbook_system_test.h"

namespace dvr::test {
namespace {

constexpr int kThreads = 8;
constexpr int kRowsPerThread = 1250;
// 8 threads of 1250 rows make 10000.
constexpr int kRows = kThreads * kRowsPerThread;

using ConcurrentWriters = KeepbookSystemTest;

// Different for each pair of thread and row, such as "t3-r17", so a lost or mixed-up row can be
// told from the rest.
std::string Address(int thread, int row) { return "t" + std::to_string(thread) + "-r" + std::to_string(row); }

TEST_F(ConcurrentWriters, EveryRowGetsADistinctId) {
  Initialise();
  ASSERT_TRUE(DatabaseIsOpen());

  // One slot per thread: each writer touches only its own element, so the counters need no lock.
  std::vector<int> failures(kThreads, 0);
  {
    // The jthreads join when this vector goes out of scope, so the block's end waits for all
    // writers before the failures are read.
    std::vector<std::jthread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
      // thread is captured by value because the loop changes it while the writers run.
      writers.emplace_back([&, thread] {
        for (int row = 0; row < kRowsPerThread; ++row) {
          failures[thread] += keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGIN, Address(thread, row).c_str()) == 1 ? 0 : 1;
        }
      });
    }
  }
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));

  const std::optional<std::vector<int>> ids = QueryIntegers(keepbook_.exports(), "SELECT * FROM log", "ID");
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), static_cast<std::size_t>(kRows));
  const std::set<int> distinct(ids->begin(), ids->end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kRows));
  // 10000 distinct IDs with a lowest of 1 and a highest of 10000 leave no gap.
  EXPECT_EQ(*distinct.begin(), 1);
  EXPECT_EQ(*distinct.rbegin(), kRows);

  const std::optional<std::vector<std::string>> addresses = QueryTexts(keepbook_.exports(), "SELECT * FROM log", "IP");
  ASSERT_TRUE(addresses.has_value());
  std::set<std::string> expected;
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int row = 0; row < kRowsPerThread; ++row) {
      expected.insert(Address(thread, row));
    }
  }
  // Compared as sets, since the order of the rows depends on how the threads were scheduled.
  EXPECT_EQ(std::set<std::string>(addresses->begin(), addresses->end()), expected);
}

}  // namespace
}  // namespace dvr::test
