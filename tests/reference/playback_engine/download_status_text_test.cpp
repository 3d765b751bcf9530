// The length a download's first text gives, "0/0/0 HH:MM:SS": hours, then
// minutes and seconds each below 60, row by row, and read back by the status
// text parser the playback library uses.
#include <gtest/gtest.h>

#include <string>

#include "common/status_text.h"
#include "dvr_records.h"
#include "reference/playback_engine/download_status_text.h"

namespace dvr::test {
namespace {

struct LengthRow {
  int seconds;
  const char* text;
  int hours;
  int minutes;
  int rest;  // seconds
};

constexpr LengthRow kLengths[] = {
    {0, "0/0/0 00:00:00", 0, 0, 0},          {59, "0/0/0 00:00:59", 0, 0, 59},
    {60, "0/0/0 00:01:00", 0, 1, 0},         {3599, "0/0/0 00:59:59", 0, 59, 59},
    {3600, "0/0/0 01:00:00", 1, 0, 0},       {3725, "0/0/0 01:02:05", 1, 2, 5},
    {86399, "0/0/0 23:59:59", 23, 59, 59},   {86400, "0/0/0 24:00:00", 24, 0, 0},
    {362439, "0/0/0 100:40:39", 100, 40, 39},
};

TEST(DownloadStatusTextTest, TheTotalTimeIsHoursMinutesAndSecondsOfTheLength) {
  const SYSTEMTIME start{2024, 3, 6, 9, 10, 20, 30, 0};
  for (const LengthRow& row : kLengths) {
    SCOPED_TRACE(row.seconds);
    const std::string text = engine::FirstPieceText("/rec/CH1.kmx", row.seconds, start);
    EXPECT_EQ(text, std::string("Status=download_first\nFile.Path=/rec/CH1.kmx\nDownload.TotalTime=") + row.text +
                        "\nServer.Time=2024/03/09 10:20:30\n");
    DownloadInfo info{};
    ASSERT_EQ(ParseStatusText(text.c_str(), '\n', StatusTextMode::Download, &info), kStatusDownloadFirst);
    EXPECT_EQ(info.total_time.wHour, row.hours);
    EXPECT_EQ(info.total_time.wMinute, row.minutes);
    EXPECT_EQ(info.total_time.wSecond, row.rest);
  }
}

}  // namespace
}  // namespace dvr::test
