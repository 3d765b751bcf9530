/*
 * Builds each file as a zero-filled string, sets the few fields the tests need at fixed offsets
 * and writes it in one go. IndexEverySecond makes the entries that WriteIndex lays out.
 */
#include "tests/support/test_playback_files.h"

#include <cstring>

#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

constexpr std::size_t kHeaderSize = 80;
constexpr std::size_t kStreamTypeOffset = 58;
constexpr std::size_t kEntrySize = 36;
constexpr std::size_t kPositionOffset = 4;
constexpr std::size_t kTimeOffset = 16;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;

// The time seconds after start, within one month (enough for the tests).
SYSTEMTIME AddSeconds(SYSTEMTIME time, int seconds) {
  // Folds day, hour, minute and second into one count of seconds, then peels the fields off again.
  // Day 5, 23:59:59 plus 1 is 518400, which gives 00:00:00 on day 6. Month, year and the remaining
  // fields stay as they were.
  int total = ((time.wDay * kHoursPerDay + time.wHour) * kMinutesPerHour + time.wMinute) * kSecondsPerMinute +
              time.wSecond + seconds;
  time.wSecond = static_cast<uint16_t>(total % kSecondsPerMinute);
  total /= kSecondsPerMinute;
  time.wMinute = static_cast<uint16_t>(total % kMinutesPerHour);
  total /= kMinutesPerHour;
  time.wHour = static_cast<uint16_t>(total % kHoursPerDay);
  time.wDay = static_cast<uint16_t>(total / kHoursPerDay);
  return time;
}

}  // namespace

void WriteRecording(const std::string& path, uint8_t stream_type) {
  std::string bytes(kHeaderSize, '\0');
  bytes[kStreamTypeOffset] = static_cast<char>(stream_type);
  WriteFile(path, bytes);
}

void WriteIndex(const std::string& path, const std::vector<TestIndexEntry>& entries) {
  std::string bytes(entries.size() * kEntrySize, '\0');
  for (std::size_t index = 0; index < entries.size(); ++index) {
    // Entry 1 starts at byte 36, so its position goes to byte 40 and its time to byte 52. Values
    // are stored in the machine's own byte order.
    std::memcpy(&bytes[index * kEntrySize + kPositionOffset], &entries[index].position, sizeof(int32_t));
    std::memcpy(&bytes[index * kEntrySize + kTimeOffset], &entries[index].time, sizeof(SYSTEMTIME));
  }
  WriteFile(path, bytes);
}

std::vector<TestIndexEntry> IndexEverySecond(const SYSTEMTIME& start, int count, int32_t first_position,
                                             int32_t step) {
  std::vector<TestIndexEntry> entries;
  for (int second = 0; second < count; ++second) {
    // With first_position 100 and step 5 the positions run 100, 105, 110. A count of 0 gives an
    // empty list.
    entries.push_back({first_position + second * step, AddSeconds(start, second)});
  }
  return entries;
}

}  // namespace dvr::test
