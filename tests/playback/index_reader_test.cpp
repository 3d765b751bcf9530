// The block-wise index reader gives exactly the entries common's
// entry-by-entry reader gives, across block boundaries, partial last entries
// and invalid entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recording_files.h"
#include "playback/index_reader.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_playback_files.h"

namespace dvr::test {
namespace {

// The rows below are built from the reader's own block size, so they stay on its boundaries if
// that size changes.
constexpr int kBlock = static_cast<int>(playback::kIndexEntriesPerRead);

struct IndexCase {
  const char* name;
  int entries;
  int invalid_at;        // -1: none
  std::size_t trailing;  // bytes of a partial entry after the last
};

// With a block of N entries, the third row gives the reader two full blocks, then 5 entries and 20
// stray bytes. The invalid rows sit on both sides of the first boundary, at N and N - 1.
const IndexCase kIndexCases[] = {
    {"empty", 0, -1, 0},
    {"one_block", kBlock, -1, 0},
    {"blocks_and_partial_entry", 2 * kBlock + 5, -1, 20},
    {"invalid_first_of_block", 2 * kBlock, kBlock, 0},
    {"invalid_last_of_block", 2 * kBlock, kBlock - 1, 0},
    {"partial_only", 0, -1, 35},
};

// A failed open gives the single value -1, which keeps it apart from a file that opens but holds
// no entries and gives an empty list.
template <typename Reader>
std::vector<int32_t> Positions(const std::string& path) {
  Reader reader;
  std::vector<int32_t> positions;
  if (!reader.Open(path.c_str())) return {-1};
  IndexEntry entry;
  while (reader.Next(&entry)) positions.push_back(entry.position);
  return positions;
}

class IndexReaderTest : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexReaderTest, SameEntriesAsTheEntryByEntryReader) {
  const IndexCase& row = GetParam();
  TemporaryFolder folder;
  const std::string path = folder.File("r.idx");
  std::vector<TestIndexEntry> entries = IndexEverySecond(MakeTime(2024, 3, 9, 0, 0, 0), row.entries, 7, 3);
  // Hours run from 0 to 23, so 24 makes this one entry's time invalid while the entries after it
  // stay valid.
  if (row.invalid_at >= 0) entries[static_cast<std::size_t>(row.invalid_at)].time.wHour = 24;
  WriteIndex(path, entries);
  if (row.trailing > 0) WriteFile(path, ReadFile(path) + std::string(row.trailing, '\x01'));

  const std::vector<int32_t> expected = Positions<IndexFileReader>(path);
  EXPECT_EQ(Positions<playback::BufferedIndexReader>(path), expected);
  // Reading ends at the first invalid entry, so its index is also the expected count. Without this
  // check, two readers that both failed to open would still agree.
  const std::size_t valid = row.invalid_at >= 0 ? static_cast<std::size_t>(row.invalid_at) : entries.size();
  EXPECT_EQ(expected.size(), valid);
}

INSTANTIATE_TEST_SUITE_P(Indexes, IndexReaderTest, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(IndexReader, MissingFileDoesNotOpen) {
  playback::BufferedIndexReader reader;
  EXPECT_FALSE(reader.Open("/nonexistent/r.idx"));
  EXPECT_FALSE(reader.Open(nullptr));
  IndexEntry entry;
  EXPECT_FALSE(reader.Next(&entry));
}

}  // namespace
}  // namespace dvr::test
