/*
 * Tests the making of index paths, the decoding of a recording's header and the reading of its
 * index, against bytes built in memory. PutBytes lays values at fixed offsets, and in the decoding
 * test and in index entries the bytes around them hold a marker, so a decoder that looks at a
 * wrong offset meets the marker and not a plausible value. The file tests share a fixture that
 * writes such bytes to a temporary folder and hands back the path, which goes to
 * ReadRecordingHeader or, through ReadAll, to an IndexFileReader. An index ends at a partial entry
 * or at an invalid time.
 */
#include "common/recording_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"
#include "tests/support/make_system_time.h"

namespace dvr {
namespace {

// Copies the value as it lies in memory and checks no bounds, so offset + size must stay within
// the string. In an entry the time covers bytes 16 to 31 of 36.
void PutBytes(std::string* bytes, std::size_t offset, const void* value, std::size_t size) {
  std::memcpy(bytes->data() + offset, value, size);
}

// 36 bytes: the position at offset 4 and the time at offset 16; the bytes
// not interpreted are filled with a marker.
std::string EncodeEntry(int32_t position, const SYSTEMTIME& time) {
  std::string bytes(kIndexEntrySize, '\x5A');
  PutBytes(&bytes, 4, &position, sizeof(position));
  PutBytes(&bytes, 16, &time, sizeof(time));
  return bytes;
}

// Compares all eight 16-bit fields at once, so the day of the week and the milliseconds must match
// too. SYSTEMTIME has no padding that could differ.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// ---- MakeIndexPath ----

struct PathCase {
  const char* recording;
  const char* index;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.recording; }

class IndexPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(IndexPathTest, ReplacesTheExtension) {
  // Exactly kPathBuffer bytes on the heap, so that any write past it is seen
  // by the address sanitizer.
  auto out = std::make_unique<char[]>(kPathBuffer);
  // The result is 1 for the empty and the null recording as well; both give just ".idx".
  EXPECT_EQ(MakeIndexPath(GetParam().recording, out.get()), 1);
  EXPECT_STREQ(out.get(), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, IndexPathTest,
    testing::Values(PathCase{"D:\\rec\\ch01_0001.kmx", "D:\\rec\\ch01_0001.idx"},
                    PathCase{"/rec/ch01_0001.kmx", "/rec/ch01_0001.idx"},
                    PathCase{"D:\\rec\\noext", "D:\\rec\\noext.idx"},
                    // A '.' in a directory does not start an extension.
                    PathCase{"D:\\rec.d\\noext", "D:\\rec.d\\noext.idx"}, PathCase{"/rec.d/x", "/rec.d/x.idx"},
                    PathCase{"D:\\rec/sub.1\\x.kmx", "D:\\rec/sub.1\\x.idx"},
                    // Only the last extension is replaced.
                    PathCase{"x.tar.kmx", "x.tar.idx"}, PathCase{"D:\\rec\\.kmx", "D:\\rec\\.idx"},
                    PathCase{"C:file.kmx", "C:file.idx"}, PathCase{"x.", "x.idx"}, PathCase{"", ".idx"},
                    PathCase{nullptr, ".idx"}));

// A cut is not reported: the call still gives 1. With a limit of 259 characters, the 257-character
// stem ending in "xx" would need 261 with ".idx", so only ".i" of the extension remains.
TEST(IndexPathLimitsTest, OverlongResultIsCutAndTerminated) {
  struct Case {
    std::string recording;
    std::string index;
  };
  const std::string stem_253(253, 'a');
  const std::string stem_255(255, 'b');
  const std::string stem_400(400, 'c');
  const Case cases[] = {
      {stem_253 + ".kmx", stem_253 + ".idx"},                          // 257 characters: fits
      {stem_255 + ".kmx", stem_255 + ".idx"},                          // exactly kMaxPathLength
      {stem_255 + "xx.kmx", stem_255 + "xx.i"},                        // ".idx" cut
      {stem_400 + ".kmx", stem_400.substr(0, kMaxPathLength)},         // stem alone too long
      {"/r/" + stem_400, ("/r/" + stem_400).substr(0, kMaxPathLength)},  // no extension
  };
  for (const Case& c : cases) {
    // The length names the failing case: 257, 259, 261, 404 or 403.
    SCOPED_TRACE(c.recording.size());
    auto out = std::make_unique<char[]>(kPathBuffer);
    EXPECT_EQ(MakeIndexPath(c.recording.c_str(), out.get()), 1);
    EXPECT_EQ(std::string(out.get()), c.index);
  }
}

// ---- Recording header ----

TEST(RecordingHeaderTest, DecodesTheFieldsAtTheirOffsets) {
  std::string bytes(kRecordingHeaderSize, '\x77');
  const SYSTEMTIME start = test::MakeTime(2024, 2, 29, 23, 59, 1);
  // The two counters differ in a single byte, so Length() must be 0x01030304 - 0x01020304 =
  // 0x10000.
  const uint32_t first = 0x01020304;
  const uint32_t second = 0x01030304;
  PutBytes(&bytes, 8, &start, sizeof(start));
  PutBytes(&bytes, 40, &first, sizeof(first));
  PutBytes(&bytes, 44, &second, sizeof(second));
  bytes[58] = 5;
  const RecordingHeader header = DecodeRecordingHeader(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_TRUE(SameTime(header.start_time, start));
  EXPECT_EQ(header.first_counter, first);
  EXPECT_EQ(header.second_counter, second);
  EXPECT_EQ(header.Length(), 0x10000u);
  EXPECT_EQ(header.stream_type, 5);
}

TEST(RecordingHeaderTest, StreamTypesThreeToSixCarrySound) {
  // Holds both edges of the range, 2 against 3 and 6 against 7, and the extremes of the byte.
  constexpr struct {
    uint8_t stream_type;
    bool sound;
  } kCases[] = {{0, false}, {2, false}, {3, true}, {4, true}, {5, true}, {6, true}, {7, false}, {255, false}};
  for (const auto& c : kCases) {
    RecordingHeader header;
    header.stream_type = c.stream_type;
    EXPECT_EQ(header.HasSound(), c.sound) << int{c.stream_type};
  }
}

class RecordingFileTest : public testing::Test {
 protected:
  // Returns the path so that a test can write and open a file in one expression. The returned
  // string is then a temporary: its c_str() is valid until that full expression ends, so the
  // pointer must not be kept.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    test::WriteFile(path, bytes);
    return path;
  }

  test::TemporaryFolder folder_;
};

TEST_F(RecordingFileTest, ReadsTheHeaderOfAFile) {
  // The 100 bytes after the header show that a file may go on past it. The length is 250 - 10 =
  // 240.
  std::string bytes(kRecordingHeaderSize + 100, '\0');
  const uint32_t first = 10;
  const uint32_t second = 250;
  PutBytes(&bytes, 40, &first, sizeof(first));
  PutBytes(&bytes, 44, &second, sizeof(second));
  bytes[58] = 3;
  RecordingHeader header;
  ASSERT_TRUE(ReadRecordingHeader(Write("a.kmx", bytes).c_str(), &header));
  EXPECT_EQ(header.Length(), 240u);
  EXPECT_TRUE(header.HasSound());
}

TEST_F(RecordingFileTest, ShortOrMissingFileHasNoHeader) {
  RecordingHeader header;
  // A sentinel: each failed read must leave the header as it was. The short file lacks one byte
  // and is filled with 3, so decoding it anyway would replace the 9.
  header.stream_type = 9;
  EXPECT_FALSE(ReadRecordingHeader(Write("short.kmx", std::string(kRecordingHeaderSize - 1, '\3')).c_str(), &header));
  EXPECT_FALSE(ReadRecordingHeader(folder_.File("missing.kmx").c_str(), &header));
  EXPECT_FALSE(ReadRecordingHeader(nullptr, &header));
  EXPECT_EQ(header.stream_type, 9);
}

// ---- Index file ----

std::vector<IndexEntry> ReadAll(const std::string& path) {
  std::vector<IndexEntry> entries;
  IndexFileReader reader;
  // An index that does not open gives the same empty vector as one without entries.
  if (!reader.Open(path.c_str())) return entries;
  IndexEntry entry;
  while (reader.Next(&entry)) entries.push_back(entry);
  // One more call after the end must fail too, even when well-formed entries follow the invalid
  // one that ended the index.
  EXPECT_FALSE(reader.Next(&entry)) << "the index stays ended";
  return entries;
}

TEST_F(RecordingFileTest, ReadsEveryEntryInOrder) {
  const SYSTEMTIME times[] = {test::MakeTime(2024, 1, 5, 13, 4, 9), test::MakeTime(2024, 1, 5, 13, 4, 10), test::MakeTime(9999, 12, 31, 23, 59, 59)};
  // The negative position shows that the value is signed and handed on without a range check.
  const int32_t positions[] = {0, 4096, -7};
  std::string bytes;
  for (int i = 0; i < 3; ++i) bytes += EncodeEntry(positions[i], times[i]);
  const std::vector<IndexEntry> entries = ReadAll(Write("a.idx", bytes));
  ASSERT_EQ(entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].position, positions[i]);
    EXPECT_TRUE(SameTime(entries[i].time, times[i]));
  }
}

TEST_F(RecordingFileTest, IndexEndsAtAShortEntryOrAnInvalidTime) {
  const std::string good = EncodeEntry(1, test::MakeTime(2024, 1, 5, 13, 4, 9));
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t entries;
  };
  // The short case has 2 * 36 + 35 = 107 bytes, which make two entries. In the month and second
  // cases a good entry follows the invalid one and is not counted: the reader ends there instead
  // of skipping it.
  const Case cases[] = {
      {"empty", "", 0},
      {"short last entry", good + good + good.substr(0, kIndexEntrySize - 1), 2},
      {"month 13", good + EncodeEntry(2, test::MakeTime(2024, 13, 5, 13, 4, 9)) + good, 1},
      {"second 60", EncodeEntry(2, test::MakeTime(2024, 1, 5, 13, 4, 60)) + good, 0},
      {"all zero", good + std::string(kIndexEntrySize, '\0'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(Write("x.idx", c.bytes)).size(), c.entries);
  }
}

// Indexes that span several reads: the reader gives every entry up to the
// end rule across block boundaries, partial last entries and invalid
// entries at either side of a boundary.
struct BlockCase {
  const char* name;
  std::size_t entries;
  std::size_t invalid_at;  // kNoInvalidEntry: none
  std::size_t trailing;    // bytes of a partial entry after the last
};

constexpr std::size_t kBlock = kIndexEntriesPerRead;
constexpr std::size_t kNoInvalidEntry = SIZE_MAX;
constexpr int32_t kFirstPosition = 7;
constexpr int32_t kPositionStep = 3;

// Entry kBlock is the first of the second read and entry kBlock - 1 the last of the first read, so
// an invalid entry there leaves kBlock and kBlock - 1 entries. "one_block" ends exactly where a
// read ends, so the end shows only when the next read finds nothing.
const BlockCase kBlockCases[] = {
    {"empty", 0, kNoInvalidEntry, 0},
    {"one_block", kBlock, kNoInvalidEntry, 0},
    {"blocks_and_partial_entry", 2 * kBlock + 5, kNoInvalidEntry, 20},
    {"invalid_first_of_block", 2 * kBlock, kBlock, 0},
    {"invalid_last_of_block", 2 * kBlock, kBlock - 1, 0},
    {"partial_only", 0, kNoInvalidEntry, kIndexEntrySize - 1},
};

// Entry i: one a second from midnight, at evenly spaced positions.
int32_t PositionOf(std::size_t i) { return kFirstPosition + kPositionStep * static_cast<int32_t>(i); }
// Entry 3725 gets 01:02:05. The date is fixed, so a case must stay below 86400 entries; the next
// one would get hour 24 and end the index by itself.
SYSTEMTIME TimeOf(std::size_t i) {
  const auto second = static_cast<int>(i);
  return test::MakeTime(2024, 3, 9, second / 3600, second / 60 % 60, second % 60);
}

// The invalid entry has hour 24.
std::string EncodeIndex(const BlockCase& row) {
  std::string bytes;
  for (std::size_t i = 0; i < row.entries; ++i) {
    SYSTEMTIME time = TimeOf(i);
    // Only the hour is changed. The position stays correct, so the time alone must end the index.
    if (i == row.invalid_at) time.wHour = 24;
    bytes += EncodeEntry(PositionOf(i), time);
  }
  return bytes + std::string(row.trailing, '\x01');
}

// RecordingFileTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class IndexBlockTest : public RecordingFileTest, public testing::WithParamInterface<BlockCase> {};

TEST_P(IndexBlockTest, GivesEveryEntryUpToTheEnd) {
  const BlockCase& row = GetParam();
  const std::vector<IndexEntry> entries = ReadAll(Write("r.idx", EncodeIndex(row)));
  const std::size_t valid = row.invalid_at != kNoInvalidEntry ? row.invalid_at : row.entries;
  ASSERT_EQ(entries.size(), valid);
  for (std::size_t i = 0; i < valid; ++i) {
    // ASSERT stops at the first wrong entry, as one shift would otherwise report every later entry
    // too.
    ASSERT_EQ(entries[i].position, PositionOf(i)) << "entry " << i;
    ASSERT_TRUE(SameTime(entries[i].time, TimeOf(i))) << "entry " << i;
  }
}

// The case names become part of the test names, hence their underscores where other tables use
// blanks.
INSTANTIATE_TEST_SUITE_P(Indexes, IndexBlockTest, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(RecordingFileTest, MissingIndexCannotBeOpened) {
  IndexFileReader reader;
  EXPECT_FALSE(reader.Open(folder_.File("missing.idx").c_str()));
  EXPECT_FALSE(reader.Open(nullptr));
  // Next must also fail on a reader that has never opened a file.
  IndexEntry entry;
  EXPECT_FALSE(reader.Next(&entry));
}

TEST_F(RecordingFileTest, ReopeningStartsAgainFromTheFirstEntry) {
  const std::string path = Write("a.idx", EncodeEntry(11, test::MakeTime(2024, 1, 1, 0, 0, 0)));
  IndexFileReader reader;
  IndexEntry entry;
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_TRUE(reader.Next(&entry));
  EXPECT_FALSE(reader.Next(&entry));
  // The reader has reached its end here, so Open must clear that state as well as go back to the
  // first entry.
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_TRUE(reader.Next(&entry));
  EXPECT_EQ(entry.position, 11);
}

}  // namespace
}  // namespace dvr
