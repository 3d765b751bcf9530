// The layout of the reference recordings: the 80-byte recording header of a
// ".kmx" file, the frame records that follow it, and the 36-byte entries of
// its ".idx" index. The fields the libraries read (start time, counters,
// stream type; entry position and time) are decoded by common/recording_files.h;
// this file adds the encoders and the fields of our own. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/recording_files.h"
#include "dvr_types.h"

namespace dvr::kmx {

// Recording header bytes 0..7.
inline constexpr unsigned char kRecordingMagic[8] = {'K', 'M', 'X', 'R', 'E', 'C', '0', '1'};
// The longest title kept in the header (bytes 62..79, always terminated).
inline constexpr std::size_t kHeaderTitleField = 18;

// Stream types of header byte 58: the picture coding, and whether sound frames
// are present (3 and 4 carry sound).
enum StreamType : uint8_t {
  kStreamMjpeg = 1,
  kStreamH264 = 2,
  kStreamMjpegWithSound = 3,
  kStreamH264WithSound = 4,
};

// Frame kinds, as the live engine marks compressed frames.
enum FrameKind : uint8_t { kKeyPicture = 1, kPicture = 2, kSound = 3 };
// Frame codings: the picture codings of the live engine, and the sound's.
enum FrameCoding : uint8_t { kCodingMjpeg = 1, kCodingH264 = 2, kCodingMuLaw = 3 };

// Everything the header holds. Counters are seconds of the recording's clock
// (days since 1970 × 86400 + the time of day): the first finished second and
// the second after the last finished one, so their difference is the
// recorded length in seconds.
struct RecordingSummary {
  SYSTEMTIME start_time{};        // offset 8: the first frame's time
  SYSTEMTIME end_time{};          // offset 24: the last finished second
  uint32_t first_counter = 0;     // offset 40
  uint32_t second_counter = 0;    // offset 44
  uint16_t width = 0;             // offset 48: of the last picture
  uint16_t height = 0;            // offset 50
  uint32_t finished_seconds = 0;  // offset 52: index entries written
  uint8_t stream_type = kStreamMjpeg;  // offset 58
  uint8_t device_channel = 0;     // offset 59
  uint8_t slot = 0;               // offset 60: the live slot recorded, 0 = none
  uint8_t record_event = 0;       // offset 61: 1..3, the record log's event
  char title[kHeaderTitleField]{};  // offset 62
};

void EncodeRecordingHeader(const RecordingSummary& summary, unsigned char* out /* 80 bytes */);
// True when the 80 bytes start with kRecordingMagic.
bool HasRecordingMagic(const unsigned char* bytes);
// The fields above from 80 bytes (whatever they hold).
RecordingSummary DecodeRecordingSummary(const unsigned char* bytes);

// A frame record: a 40-byte header, then `length` bytes of the frame as the
// device sent it.
inline constexpr std::size_t kFrameHeaderSize = 40;
inline constexpr uint32_t kMaxFrameLength = 16u << 20;
inline constexpr unsigned char kFrameMagic[4] = {'K', 'M', 'X', 'F'};

struct FrameInfo {
  uint32_t length = 0;        // offset 4
  uint8_t kind = 0;           // offset 8: FrameKind
  uint8_t coding = 0;         // offset 9: FrameCoding
  uint8_t device_channel = 0; // offset 10
  uint16_t width = 0;         // offset 12: 0 for sound
  uint16_t height = 0;        // offset 14
  uint32_t time_stamp = 0;    // offset 16: milliseconds since the stream started
  SYSTEMTIME time{};          // offset 20: the device clock of the frame
  // offset 36: CRC-32 of bytes 0..35
};

void EncodeFrameHeader(const FrameInfo& frame, unsigned char* out /* kFrameHeaderSize bytes */);
// Decodes a frame header; false when the magic, the check value, the kind, the
// length or the time is wrong.
bool DecodeFrameHeader(const unsigned char* bytes, FrameInfo* frame);

// The index entry of one finished second. Bytes 0, 8 and 12 are our own.
struct IndexRecord {
  uint32_t number = 0;        // offset 0: entries before this one
  int32_t position = 0;       // offset 4: file offset of the second's first frame
  uint32_t frames = 0;        // offset 8: frames in the second
  uint32_t bytes = 0;         // offset 12: bytes of those frames, headers included
  SYSTEMTIME time{};          // offset 16: the second (milliseconds 0)
};

void EncodeIndexEntry(const IndexRecord& entry, unsigned char* out /* kIndexEntrySize bytes */);

// Milliseconds since 1970-01-01 of the time's fields (no time zone); -1 when
// they are not a valid date-time.
int64_t MillisecondsOf(const SYSTEMTIME& time);
// The inverse for milliseconds >= 0; day of week filled.
SYSTEMTIME TimeOfMilliseconds(int64_t milliseconds);

// CRC-32 (IEEE 802.3) of length bytes.
uint32_t Crc32(const unsigned char* bytes, std::size_t length);

}  // namespace dvr::kmx
