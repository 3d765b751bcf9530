/*
 * Converts recording headers, frame headers and index entries to fixed byte layouts, and reads the
 * first two back. Put and Get copy single fields at the offsets named below; the encoders clear
 * the whole record first, so unused bytes are zero. A frame header ends with a CRC of everything
 * before it, which DecodeFrameHeader compares before using any field. The buffers must have the
 * full record size, as no function here receives a length for them. MillisecondsOf and
 * TimeOfMilliseconds translate between SYSTEMTIME and milliseconds since 1970.
 */
#include "reference/capturist/kmx_format.h"

#include <array>
#include <bit>
#include <cstring>

#include "common/date_time.h"
#include "common/system_time.h"

namespace dvr::kmx {
namespace {

// Fields are copied in the machine's own byte order, so the build stops where that would produce a
// different file layout.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kHeaderStartTimeOffset = 8;
constexpr std::size_t kHeaderEndTimeOffset = 24;
constexpr std::size_t kHeaderFirstCounterOffset = 40;
constexpr std::size_t kHeaderSecondCounterOffset = 44;
constexpr std::size_t kHeaderWidthOffset = 48;
constexpr std::size_t kHeaderHeightOffset = 50;
constexpr std::size_t kHeaderFinishedSecondsOffset = 52;
constexpr std::size_t kHeaderStreamTypeOffset = 58;
constexpr std::size_t kHeaderDeviceChannelOffset = 59;
constexpr std::size_t kHeaderSlotOffset = 60;
constexpr std::size_t kHeaderRecordEventOffset = 61;
constexpr std::size_t kHeaderTitleOffset = 62;
// The title field must end exactly at the end of the header; moving a field or resizing the title
// has to keep this sum.
static_assert(kHeaderTitleOffset + kHeaderTitleField == kRecordingHeaderSize);

constexpr std::size_t kFrameLengthOffset = 4;
constexpr std::size_t kFrameKindOffset = 8;
constexpr std::size_t kFrameCodingOffset = 9;
constexpr std::size_t kFrameChannelOffset = 10;
constexpr std::size_t kFrameWidthOffset = 12;
constexpr std::size_t kFrameHeightOffset = 14;
constexpr std::size_t kFrameTimeStampOffset = 16;
// A SYSTEMTIME takes 16 bytes, so the time ends at 36, where the check value begins.
constexpr std::size_t kFrameTimeOffset = 20;
constexpr std::size_t kFrameCheckOffset = 36;
// The check value comes last, 36 + 4 = 40 bytes in all, so that one CRC run can cover every other
// field.
static_assert(kFrameCheckOffset + sizeof(uint32_t) == kFrameHeaderSize);

constexpr std::size_t kEntryNumberOffset = 0;
constexpr std::size_t kEntryPositionOffset = 4;
constexpr std::size_t kEntryFramesOffset = 8;
constexpr std::size_t kEntryBytesOffset = 12;
constexpr std::size_t kEntryTimeOffset = 16;

// 1601-01-01 to 1970-01-01 in 100-ns ticks.
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;
constexpr int64_t kTicksPerMillisecond = 10'000;

// memcpy allows any offset, aligned or not. The number of bytes follows from the field's type, so
// changing a member's type in a struct also changes the file layout.
template <typename Field>
void Put(unsigned char* bytes, std::size_t offset, const Field& field) {
  std::memcpy(bytes + offset, &field, sizeof(Field));
}

template <typename Field>
void Get(const unsigned char* bytes, std::size_t offset, Field* field) {
  std::memcpy(field, bytes + offset, sizeof(Field));
}

// Computed at compile time. Each entry is its index after eight shifts to the right, with the
// polynomial mixed in whenever a 1 bit drops out. Example: 128 becomes 1 after seven shifts, and
// the eighth turns it into 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < table.size(); ++n) {
    uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[n] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(const unsigned char* bytes, std::size_t length) {
  // Starting with all bits set makes leading zero bytes affect the result. For length 0 the final
  // xor gives 0.
  uint32_t crc = 0xFFFFFFFFu;
  // The low byte of the running value, mixed with the next input byte, picks the table entry; this
  // replaces eight single-bit steps.
  for (std::size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void EncodeRecordingHeader(const RecordingSummary& summary, unsigned char* out) {
  std::memset(out, 0, kRecordingHeaderSize);
  std::memcpy(out, kRecordingMagic, sizeof kRecordingMagic);
  Put(out, kHeaderStartTimeOffset, summary.start_time);
  Put(out, kHeaderEndTimeOffset, summary.end_time);
  Put(out, kHeaderFirstCounterOffset, summary.first_counter);
  Put(out, kHeaderSecondCounterOffset, summary.second_counter);
  Put(out, kHeaderWidthOffset, summary.width);
  Put(out, kHeaderHeightOffset, summary.height);
  Put(out, kHeaderFinishedSecondsOffset, summary.finished_seconds);
  Put(out, kHeaderStreamTypeOffset, summary.stream_type);
  Put(out, kHeaderDeviceChannelOffset, summary.device_channel);
  Put(out, kHeaderSlotOffset, summary.slot);
  Put(out, kHeaderRecordEventOffset, summary.record_event);
  // One byte less than the field is copied, so the last one keeps the zero from the memset and the
  // stored title is always terminated.
  std::memcpy(out + kHeaderTitleOffset, summary.title, kHeaderTitleField - 1);
}

bool HasRecordingMagic(const unsigned char* bytes) {
  return std::memcmp(bytes, kRecordingMagic, sizeof kRecordingMagic) == 0;
}

// Neither the marker nor the values are checked here; HasRecordingMagic is the separate test for
// the marker.
RecordingSummary DecodeRecordingSummary(const unsigned char* bytes) {
  RecordingSummary summary;
  Get(bytes, kHeaderStartTimeOffset, &summary.start_time);
  Get(bytes, kHeaderEndTimeOffset, &summary.end_time);
  Get(bytes, kHeaderFirstCounterOffset, &summary.first_counter);
  Get(bytes, kHeaderSecondCounterOffset, &summary.second_counter);
  Get(bytes, kHeaderWidthOffset, &summary.width);
  Get(bytes, kHeaderHeightOffset, &summary.height);
  Get(bytes, kHeaderFinishedSecondsOffset, &summary.finished_seconds);
  Get(bytes, kHeaderStreamTypeOffset, &summary.stream_type);
  Get(bytes, kHeaderDeviceChannelOffset, &summary.device_channel);
  Get(bytes, kHeaderSlotOffset, &summary.slot);
  Get(bytes, kHeaderRecordEventOffset, &summary.record_event);
  std::memcpy(summary.title, bytes + kHeaderTitleOffset, kHeaderTitleField - 1);
  // Ends the text even when the bytes in the file fill the whole field.
  summary.title[kHeaderTitleField - 1] = '\0';
  return summary;
}

void EncodeFrameHeader(const FrameInfo& frame, unsigned char* out) {
  std::memset(out, 0, kFrameHeaderSize);
  std::memcpy(out, kFrameMagic, sizeof kFrameMagic);
  Put(out, kFrameLengthOffset, frame.length);
  Put(out, kFrameKindOffset, frame.kind);
  Put(out, kFrameCodingOffset, frame.coding);
  Put(out, kFrameChannelOffset, frame.device_channel);
  Put(out, kFrameWidthOffset, frame.width);
  Put(out, kFrameHeightOffset, frame.height);
  Put(out, kFrameTimeStampOffset, frame.time_stamp);
  Put(out, kFrameTimeOffset, frame.time);
  // Must stay the last write: the CRC covers the first 36 bytes as they stand at this moment.
  Put(out, kFrameCheckOffset, Crc32(out, kFrameCheckOffset));
}

bool DecodeFrameHeader(const unsigned char* bytes, FrameInfo* frame) {
  // The marker is compared first, which turns away most wrong offsets without computing a CRC.
  if (std::memcmp(bytes, kFrameMagic, sizeof kFrameMagic) != 0) return false;
  uint32_t check = 0;
  Get(bytes, kFrameCheckOffset, &check);
  if (check != Crc32(bytes, kFrameCheckOffset)) return false;
  // Decoded into a local object, so *frame changes only when every test has passed.
  FrameInfo decoded;
  Get(bytes, kFrameLengthOffset, &decoded.length);
  Get(bytes, kFrameKindOffset, &decoded.kind);
  Get(bytes, kFrameCodingOffset, &decoded.coding);
  Get(bytes, kFrameChannelOffset, &decoded.device_channel);
  Get(bytes, kFrameWidthOffset, &decoded.width);
  Get(bytes, kFrameHeightOffset, &decoded.height);
  Get(bytes, kFrameTimeStampOffset, &decoded.time_stamp);
  Get(bytes, kFrameTimeOffset, &decoded.time);
  // A matching CRC only shows that the bytes agree with each other. The length still needs its
  // limits, because ReadPayload sizes its buffer by it.
  if (decoded.length == 0 || decoded.length > kMaxFrameLength) return false;
  if (decoded.kind < kKeyPicture || decoded.kind > kSound) return false;
  if (IsValidSystemTime(decoded.time) == 0) return false;
  *frame = decoded;
  return true;
}

// Index entries carry no marker and no check value, unlike frame headers.
void EncodeIndexEntry(const IndexRecord& entry, unsigned char* out) {
  std::memset(out, 0, kIndexEntrySize);
  Put(out, kEntryNumberOffset, entry.number);
  Put(out, kEntryPositionOffset, entry.position);
  Put(out, kEntryFramesOffset, entry.frames);
  Put(out, kEntryBytesOffset, entry.bytes);
  Put(out, kEntryTimeOffset, entry.time);
}

int64_t MillisecondsOf(const SYSTEMTIME& time) {
  if (IsValidSystemTime(time) == 0) return -1;
  const DateTime value = DateTimeFromSystemTime(time);
  // Times before 1970 also give -1, so a usable result is never negative and callers can test for
  // the sign.
  if (value.status != DateTimeStatus::Valid || value.ticks < kUnixEpochTicks) return -1;
  // Example: half past the first second of 1970, 1.5 s, is 15,000,000 ticks after the epoch and
  // gives 1500. Anything below a millisecond is dropped.
  return (value.ticks - kUnixEpochTicks) / kTicksPerMillisecond;
}

SYSTEMTIME TimeOfMilliseconds(int64_t milliseconds) {
  BrokenDownTime broken_down;
  // The steps of MillisecondsOf in reverse: 1500 becomes 15,000,000 ticks, moved to the 1601 base
  // that the date functions count from.
  BrokenDownFromTicks(kUnixEpochTicks + milliseconds * kTicksPerMillisecond, &broken_down);
  SYSTEMTIME time{};
  time.wYear = static_cast<uint16_t>(broken_down.year);
  time.wMonth = static_cast<uint16_t>(broken_down.month);
  // SYSTEMTIME counts weekdays from Sunday as 0, while day_of_week starts at 1.
  time.wDayOfWeek = static_cast<uint16_t>(broken_down.day_of_week - 1);
  time.wDay = static_cast<uint16_t>(broken_down.day);
  time.wHour = static_cast<uint16_t>(broken_down.hour);
  time.wMinute = static_cast<uint16_t>(broken_down.minute);
  time.wSecond = static_cast<uint16_t>(broken_down.second);
  time.wMilliseconds = static_cast<uint16_t>(broken_down.millisecond);
  return time;
}

}  // namespace dvr::kmx
