/*
 * Tests ParseStatusText, which reads "key=value" lines in order and lets the latest accepted
 * status decide which later keys are stored and in which field. The mode fixes both the result
 * numbers and the type behind the out pointer: a DownloadInfo for downloads, a 32-bit integer for
 * repairs. Table tests check the result alone. The fixture tests fill a DownloadInfo with a marker
 * byte before parsing, so that they can tell a field the parser wrote from one it left alone; a
 * test that parses several texts must refill it wherever earlier writes would blur that.
 */
#include "common/status_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "dvr_records.h"

namespace dvr {
namespace {

// Two such bytes make the 0xABAB that the partial date test expects in an untouched 16-bit field,
// so the two must change together.
constexpr unsigned char kUntouched = 0xAB;

// A DownloadInfo on the heap, exactly its size (so that the address
// sanitizer sees any write past it), filled with a marker byte.
class DownloadInfoFixture : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each starts from a freshly marked structure.
  DownloadInfoFixture() : info_(new DownloadInfo) { std::memset(info_.get(), kUntouched, sizeof(DownloadInfo)); }

  uint8_t Parse(const std::string& text, char separator = '\n') {
    return ParseStatusText(text.c_str(), separator, StatusTextMode::Download, info_.get());
  }

  // A field the parser happened to set to the marker value would also count as untouched, so test
  // inputs must not produce it.
  static bool IsUntouched(const void* field, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(field);
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] != kUntouched) return false;
    }
    return true;
  }
  // Takes the field by reference, so that an array such as file_path keeps its type and sizeof
  // covers all of it rather than a pointer.
  template <typename Field>
  static bool IsUntouched(const Field& field) {
    return IsUntouched(&field, sizeof(field));
  }

  // The day of the week and the milliseconds are not in the text, yet they must be 0 and not the
  // marker: the parser clears them when it stores a time.
  static void ExpectTime(const SYSTEMTIME& time, int year, int month, int day, int hour, int minute, int second) {
    EXPECT_EQ(time.wYear, year);
    EXPECT_EQ(time.wMonth, month);
    EXPECT_EQ(time.wDay, day);
    EXPECT_EQ(time.wHour, hour);
    EXPECT_EQ(time.wMinute, minute);
    EXPECT_EQ(time.wSecond, second);
    EXPECT_EQ(time.wDayOfWeek, 0);
    EXPECT_EQ(time.wMilliseconds, 0);
  }

  std::unique_ptr<DownloadInfo> info_;
};

// The same word can give different numbers: "normal" is 2 for a download but 1 for a repair, where
// "no_record_data" gives 1 as well.
struct ResultCase {
  const char* text;
  StatusTextMode mode;
  uint8_t result;
};

// GoogleTest calls this to describe a parameter. PrintToString quotes the text and escapes its
// newlines, so a text of several lines stays readable on one.
void PrintTo(const ResultCase& c, std::ostream* out) {
  *out << (c.mode == StatusTextMode::Download ? "download: " : "repair: ") << testing::PrintToString(c.text);
}

class StatusResultTest : public testing::TestWithParam<ResultCase> {};

TEST_P(StatusResultTest, GivesTheResultOfTheStatusLines) {
  const ResultCase& c = GetParam();
  DownloadInfo info{};
  int32_t percent = 0;
  // The parser gets an untyped pointer, so the object must match the mode. Both branches are cast
  // because the conditional operator needs one common type.
  void* out = c.mode == StatusTextMode::Download ? static_cast<void*>(&info) : static_cast<void*>(&percent);
  EXPECT_EQ(ParseStatusText(c.text, '\n', c.mode, out), c.result) << c.text;
  // In download mode the result is also stored in the structure. In repair mode the integer is for
  // the percentage, so there is nothing more to compare.
  if (c.mode == StatusTextMode::Download) {
    EXPECT_EQ(info.result, c.result);
  }
}

constexpr StatusTextMode kDownload = StatusTextMode::Download;
constexpr StatusTextMode kRepair = StatusTextMode::Repair;

INSTANTIATE_TEST_SUITE_P(
    Words, StatusResultTest,
    testing::Values(ResultCase{"Status=no_record_data", kDownload, 1}, ResultCase{"Status=no_record_data", kRepair, 1},
                    ResultCase{"Status=normal", kDownload, 2}, ResultCase{"Status=normal", kRepair, 1},
                    ResultCase{"Status=error", kDownload, 0}, ResultCase{"Status=error", kRepair, 2},
                    ResultCase{"Status=hdd_no_size", kDownload, 3}, ResultCase{"Status=hdd_no_size", kRepair, 3},
                    ResultCase{"Status=download_first", kDownload, 4}, ResultCase{"Status=download_first", kRepair, 4},
                    ResultCase{"Status=download_switch_file", kDownload, 5},
                    ResultCase{"Status=download_switch_file", kRepair, 5},
                    ResultCase{"Status=download_end", kDownload, 6}, ResultCase{"Status=download_end", kRepair, 6},
                    ResultCase{"Status=something_else", kDownload, 0}, ResultCase{"", kDownload, 0},
                    ResultCase{"", kRepair, 0}));

// In download mode "error" leaves the earlier result standing, so "download_first" followed by
// "error" stays 4. A status value is compared with its leading blanks, so " normal" matches no
// word, although paths and numbers skip such blanks.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StatusResultTest,
    testing::Values(
        // A later status replaces an earlier one, except "error" in download mode and unknown words.
        ResultCase{"Status=normal\nServer.Time=2024/1/5 13:04:09\nDVR.Percent=37", kDownload, 2},
        ResultCase{"Status=download_first\nStatus=error", kDownload, 4},
        ResultCase{"Status=download_end\nStatus=bogus", kDownload, 6},
        ResultCase{"Status=normal\nStatus=download_end", kRepair, 6},
        // no_record_data stops the reading.
        ResultCase{"Status=no_record_data\nStatus=normal", kDownload, 1},
        ResultCase{"Status=no_record_data\nStatus=error", kRepair, 1},
        // Status words and keys are compared without regard to case.
        ResultCase{"status=NORMAL", kDownload, 2}, ResultCase{"STATUS=Download_End", kRepair, 6},
        // Empty lines are skipped; lines without a key or an "=" are ignored.
        ResultCase{"\n\n\nStatus=normal\n\n", kDownload, 2}, ResultCase{"=normal\nStatus", kDownload, 0},
        ResultCase{"Status=", kDownload, 0},
        // The key runs to the first "=": a blank is part of it.
        ResultCase{"Status =normal", kDownload, 0}, ResultCase{"Status= normal", kDownload, 0}));

TEST(StatusTextTest, NullTextParsesAsEmptyAndNullOutWritesNothing) {
  DownloadInfo info{};
  // Starts at 9 to show that the result is stored even when there is no line to read.
  info.result = 9;
  EXPECT_EQ(ParseStatusText(nullptr, '\n', StatusTextMode::Download, &info), 0);
  EXPECT_EQ(info.result, 0);
  // The same text gives 2 with a structure to fill; without one the result is 0.
  EXPECT_EQ(ParseStatusText("Status=normal", '\n', StatusTextMode::Download, nullptr), 0);
}

// A parser that split the lines by writing NULs into the text would make it compare shorter than
// the copy.
TEST(StatusTextTest, TheTextIsNotChanged) {
  char text[] = "Status=normal\nServer.Time=2024/1/5 13:04:09\nDVR.Percent=37";
  const std::string before = text;
  DownloadInfo info{};
  ParseStatusText(text, '\n', StatusTextMode::Download, &info);
  EXPECT_EQ(before, text);
}

TEST_F(DownloadInfoFixture, NormalStatusFillsServerTimeAndPercentOnly) {
  EXPECT_EQ(Parse("Status=normal\nServer.Time=2024/1/5 13:04:09\nDVR.Percent=37"), 2);
  EXPECT_EQ(info_->result, 2);
  ExpectTime(info_->server_time_normal, 2024, 1, 5, 13, 4, 9);
  EXPECT_EQ(info_->recorder_percent, 37);
  EXPECT_TRUE(IsUntouched(info_->file_path));
  EXPECT_TRUE(IsUntouched(info_->total_time));
  EXPECT_TRUE(IsUntouched(info_->server_time_first));
  EXPECT_TRUE(IsUntouched(info_->server_time_end));
  EXPECT_TRUE(IsUntouched(info_->reserved_326));
  EXPECT_TRUE(IsUntouched(info_->reserved_332));
}

// The keys are handled in a single pass, so a status does not reach back to the lines before it.
TEST_F(DownloadInfoFixture, KeysBeforeTheirStatusAreIgnored) {
  EXPECT_EQ(Parse("Server.Time=2024/1/5 13:04:09\nDVR.Percent=37\nFile.Path=x\nStatus=normal"), 2);
  EXPECT_TRUE(IsUntouched(info_->server_time_normal));
  EXPECT_TRUE(IsUntouched(info_->recorder_percent));
  EXPECT_TRUE(IsUntouched(info_->file_path));
}

TEST_F(DownloadInfoFixture, ServerTimeGoesToTheFieldOfTheStatus) {
  struct Case {
    const char* status;
    SYSTEMTIME DownloadInfo::*field;  // nullptr: no field takes it
  };
  constexpr Case kCases[] = {
      {"normal", &DownloadInfo::server_time_normal},
      {"download_first", &DownloadInfo::server_time_first},
      {"download_end", &DownloadInfo::server_time_end},
      {"download_switch_file", nullptr},
      {"hdd_no_size", nullptr},
      {"error", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.status);
    // Without the refill, the time stored for the previous status would still be there and fail
    // the untouched check.
    std::memset(info_.get(), kUntouched, sizeof(DownloadInfo));
    Parse(std::string("Status=") + c.status + "\nServer.Time=2023/12/31 23:59:58");
    // Checks all four time fields in each case, so a time that lands in a wrong field is noticed,
    // as is one stored for a status that takes none.
    for (SYSTEMTIME DownloadInfo::*field : {&DownloadInfo::server_time_normal, &DownloadInfo::server_time_first,
                                             &DownloadInfo::server_time_end, &DownloadInfo::total_time}) {
      if (field == c.field) {
        ExpectTime(info_.get()->*field, 2023, 12, 31, 23, 59, 58);
      } else {
        EXPECT_TRUE(IsUntouched(info_.get()->*field));
      }
    }
  }
}

// A path is read as one word and ends at the first blank, so "cam 1.kmx" leaves "cam". The total
// time is a duration: year, month and day 0 are stored as they are, without a calendar check.
TEST_F(DownloadInfoFixture, FirstPieceTakesTotalTimeAndPath) {
  EXPECT_EQ(Parse("Status=download_first\nFile.Path=D:\\rec\\cam 1.kmx\nDownload.TotalTime=0/0/0 1:30:0"), 4);
  EXPECT_STREQ(info_->file_path, "D:\\rec\\cam");
  ExpectTime(info_->total_time, 0, 0, 0, 1, 30, 0);
}

TEST_F(DownloadInfoFixture, PathIsTakenOnlyWithFirstPieceOrSwitchFile) {
  // The lower-case key still matches, and the blanks before the path are skipped.
  EXPECT_EQ(Parse("Status=download_switch_file\nfile.path=  /rec/b.kmx"), 5);
  EXPECT_STREQ(info_->file_path, "/rec/b.kmx");
  std::memset(info_.get(), kUntouched, sizeof(DownloadInfo));
  Parse("Status=normal\nFile.Path=/rec/c.kmx\nDownload.TotalTime=2024/1/1 0:0:0");
  EXPECT_TRUE(IsUntouched(info_->file_path));
  EXPECT_TRUE(IsUntouched(info_->total_time));
}

TEST_F(DownloadInfoFixture, PathWithoutAWordLeavesThePath) {
  Parse("Status=download_first\nFile.Path=   \t");
  EXPECT_TRUE(IsUntouched(info_->file_path));
}

TEST_F(DownloadInfoFixture, PartialDateTimeLeavesTheFieldsItDidNotReach) {
  struct Case {
    const char* value;
    int year, month, day, hour, minute, second;  // -1: untouched
  };
  constexpr int kNo = -1;
  // Reading stops at the first mismatch and keeps the fields before it. In "2024-1-5" the "-"
  // stands where "/" is needed, so only the year is set. Blanks may precede a number but not a
  // "/", so " 2024 / 1" also gives just the year. A year of -1 becomes 0xFFFF in its 16 bits.
  constexpr Case kCases[] = {
      {"2024/1", 2024, 1, kNo, kNo, kNo, kNo},
      {"2024-1-5 13:04:09", 2024, kNo, kNo, kNo, kNo, kNo},
      {"2024/1/5", 2024, 1, 5, kNo, kNo, kNo},
      {"2024/1/5 13:04", 2024, 1, 5, 13, 4, kNo},
      {"2024/1/5T13:04:09", 2024, 1, 5, kNo, kNo, kNo},
      {" 2024 / 1", 2024, kNo, kNo, kNo, kNo, kNo},
      {"2024/ 1/ 5   13: 4: 9 trailing", 2024, 1, 5, 13, 4, 9},
      {"-1/+2/3 4:5:6", 0xFFFF, 2, 3, 4, 5, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    std::memset(info_.get(), kUntouched, sizeof(DownloadInfo));
    Parse(std::string("Status=normal\nServer.Time=") + c.value);
    const SYSTEMTIME& t = info_->server_time_normal;
    const struct {
      uint16_t actual;
      int expected;
    } fields[] = {{t.wYear, c.year},     {t.wMonth, c.month},   {t.wDay, c.day},
                  {t.wHour, c.hour},     {t.wMinute, c.minute}, {t.wSecond, c.second}};
    for (const auto& field : fields) {
      EXPECT_EQ(field.actual, field.expected == kNo ? 0xABAB : field.expected);
    }
    // Both are cleared even when the date breaks off after the year.
    EXPECT_EQ(t.wDayOfWeek, 0);
    EXPECT_EQ(t.wMilliseconds, 0);
  }
}

TEST_F(DownloadInfoFixture, PercentIsReadAsAnInteger) {
  struct Case {
    const char* value;
    bool read;
    int32_t percent;
  };
  // A number may have blanks and a sign before it and other text after it. Values beyond 32 bits
  // are held at the nearest limit, and there is no restriction to 0 to 100. Without a digit
  // nothing is stored.
  constexpr Case kCases[] = {
      {"37", true, 37},          {"  -5%", true, -5},      {"+100", true, 100},  {"99999999999", true, INT32_MAX},
      {"-99999999999", true, INT32_MIN}, {"abc", false, 0}, {"-", false, 0},      {"", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    std::memset(info_.get(), kUntouched, sizeof(DownloadInfo));
    Parse(std::string("Status=normal\nDVR.Percent=") + c.value);
    if (c.read) {
      EXPECT_EQ(info_->recorder_percent, c.percent);
    } else {
      EXPECT_TRUE(IsUntouched(info_->recorder_percent));
    }
  }
}

TEST_F(DownloadInfoFixture, AnySeparatorSplitsTheLines) {
  EXPECT_EQ(Parse("Status=normal;DVR.Percent=37", ';'), 2);
  EXPECT_EQ(info_->recorder_percent, 37);
  // A value still ends at a newline, whatever the separator.
  EXPECT_EQ(Parse("Status=download_end\nignored;DVR.Percent=5", ';'), 6);
  // Still the 37 of the first text, as the structure was not refilled: "download_end" does not
  // take DVR.Percent, so the 5 is dropped.
  EXPECT_EQ(info_->recorder_percent, 37);
  // With NUL as separator the whole text is one line.
  EXPECT_EQ(Parse("Status=normal", '\0'), 2);
}

TEST_F(DownloadInfoFixture, LongPathIsCutToTheField) {
  const std::string word(kStatusValueLimit, 'p');
  Parse("Status=download_first\nFile.Path=" + word);
  // The last byte of the field is kept for the terminating NUL.
  EXPECT_EQ(std::string(info_->file_path), word.substr(0, sizeof(info_->file_path) - 1));
  EXPECT_TRUE(IsUntouched(info_->total_time));
}

TEST_F(DownloadInfoFixture, ValuesAreCutTo499Characters) {
  // The value keeps its first 499 characters, so the number after 497 blanks
  // keeps its first two digits and the one after 499 blanks is lost.
  Parse("Status=normal\nDVR.Percent=" + std::string(kStatusValueLimit - 2, ' ') + "375");
  EXPECT_EQ(info_->recorder_percent, 37);
  // Clears the 37 stored just before, so that the lost number shows as an untouched field.
  std::memset(info_.get(), kUntouched, sizeof(DownloadInfo));
  Parse("Status=normal\nDVR.Percent=" + std::string(kStatusValueLimit, ' ') + "37");
  EXPECT_TRUE(IsUntouched(info_->recorder_percent));
  // 496 blanks leave room for three characters within the 499, hence "abc".
  Parse("Status=download_first\nFile.Path=" + std::string(kStatusValueLimit - 3, ' ') + "abcdef");
  EXPECT_STREQ(info_->file_path, "abc");
}

TEST_F(DownloadInfoFixture, OverlongKeysAndLinesAreHarmless) {
  const std::string long_key(5000, 'K');
  const std::string long_value(100000, 'v');
  // Neither the overlong pair nor the overlong line without "=" disturbs the status: the
  // percentage after them is still taken under "normal".
  EXPECT_EQ(Parse(long_key + "=" + long_value + "\nStatus=normal\n" + long_key + "\nDVR.Percent=1"), 2);
  EXPECT_EQ(info_->recorder_percent, 1);
}

TEST(RepairStatusTest, PercentGoesToTheInteger) {
  int32_t percent = 0;
  EXPECT_EQ(ParseStatusText("Status=normal\nRepair.Percent=55", '\n', StatusTextMode::Repair, &percent), 1);
  EXPECT_EQ(percent, 55);
  // Without a number, and with download keys, the integer keeps its value.
  EXPECT_EQ(ParseStatusText("Repair.Percent=none\nDVR.Percent=3\nStatus=error", '\n', StatusTextMode::Repair,
                            &percent),
            2);
  EXPECT_EQ(percent, 55);
}

TEST_F(DownloadInfoFixture, RepairPercentIsIgnoredInDownloadMode) {
  EXPECT_EQ(Parse("Status=normal\nRepair.Percent=55"), 2);
  EXPECT_TRUE(IsUntouched(info_->recorder_percent));
}

}  // namespace
}  // namespace dvr
