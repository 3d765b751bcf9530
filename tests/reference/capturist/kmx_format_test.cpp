// The recording format against bytes written out by hand from its layout,
// not by our encoder: the CRC-32 of a frame header (known answers), and one
// recording of one frame whose ".kmx" and ".idx" bytes the writer must
// produce exactly and whose frame the reader must accept. A writer and a
// reader that agree on a wrong check value or field would pass every round
// trip; they fail here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reference/capturist/frame_reader.h"
#include "reference/capturist/kmx_format.h"
#include "reference/capturist/recording_file_writer.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

using Bytes = std::vector<unsigned char>;

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32) of well-known inputs.
struct CrcCase {
  const char* text;
  uint32_t crc;
};
constexpr CrcCase kCrcCases[] = {
    {"", 0x00000000u},
    {"a", 0xE8B7BE43u},
    {"123456789", 0xCBF43926u},
    {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
};

TEST(KmxCrc32, KnownAnswers) {
  for (const CrcCase& known : kCrcCases) {
    EXPECT_EQ(kmx::Crc32(reinterpret_cast<const unsigned char*>(known.text), std::strlen(known.text)), known.crc)
        << '"' << known.text << '"';
  }
}

// A key MJPEG picture of 352 x 288 on device channel 2, 5 bytes, time stamp
// 123456 ms, device time Saturday 2026-03-14 09:26:50.250.
const Bytes kFrameHeader = {
    'K', 'M', 'X', 'F',                              // 0: magic
    0x05, 0x00, 0x00, 0x00,                          // 4: length 5
    0x01,                                            // 8: kind 1, a picture that decodes on its own
    0x01,                                            // 9: coding 1, MJPEG
    0x02,                                            // 10: device channel 2
    0x00,                                            // 11
    0x60, 0x01, 0x20, 0x01,                          // 12, 14: 352 x 288
    0x40, 0xE2, 0x01, 0x00,                          // 16: time stamp 123456
    0xEA, 0x07, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00,  // 20: 2026, March, Saturday, 14th
    0x09, 0x00, 0x1A, 0x00, 0x32, 0x00, 0xFA, 0x00,  //     09:26:50.250
    0xD2, 0xE6, 0x50, 0x70,                          // 36: CRC-32 of bytes 0..35 (0x7050E6D2, by zlib)
};
const Bytes kPayload = {0xFF, 0xD8, 0xFF, 0xD9, 0x7E};

// The recording header once that frame's second is finished, written for
// slot 3, record event 2, title "Gate".
const Bytes kRecordingHeader = {
    'K', 'M', 'X', 'R', 'E', 'C', '0', '1',          // 0: magic
    0xEA, 0x07, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00,  // 8: start, the first frame's time
    0x09, 0x00, 0x1A, 0x00, 0x32, 0x00, 0xFA, 0x00,
    0xEA, 0x07, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00,  // 24: the last finished second
    0x09, 0x00, 0x1A, 0x00, 0x32, 0x00, 0x00, 0x00,
    0xDA, 0x29, 0xB5, 0x69,                          // 40: 1773480410 s since 1970
    0xDB, 0x29, 0xB5, 0x69,                          // 44: the second after, one second recorded
    0x60, 0x01, 0x20, 0x01,                          // 48, 50: 352 x 288
    0x01, 0x00, 0x00, 0x00,                          // 52: one finished second
    0x00, 0x00,                                      // 56
    0x01, 0x02, 0x03, 0x02,                          // 58: MJPEG, device channel 2, slot 3, event 2
    'G', 'a', 't', 'e', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 62: the title
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Its one index entry.
const Bytes kIndexEntry = {
    0x00, 0x00, 0x00, 0x00,                          // 0: entry 0
    0x50, 0x00, 0x00, 0x00,                          // 4: the second's first frame at offset 80
    0x01, 0x00, 0x00, 0x00,                          // 8: one frame
    0x2D, 0x00, 0x00, 0x00,                          // 12: 45 bytes with its header
    0xEA, 0x07, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00,  // 16: 2026-03-14 09:26:50.000
    0x09, 0x00, 0x1A, 0x00, 0x32, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,                          // 32
};

kmx::FrameInfo FixtureFrame() {
  kmx::FrameInfo frame;
  frame.length = static_cast<uint32_t>(kPayload.size());
  frame.kind = kmx::kKeyPicture;
  frame.coding = kmx::kCodingMjpeg;
  frame.device_channel = 2;
  frame.width = 352;
  frame.height = 288;
  frame.time_stamp = 123456;
  frame.time.wYear = 2026;
  frame.time.wMonth = 3;
  frame.time.wDayOfWeek = 6;
  frame.time.wDay = 14;
  frame.time.wHour = 9;
  frame.time.wMinute = 26;
  frame.time.wSecond = 50;
  frame.time.wMilliseconds = 250;
  return frame;
}

Bytes Joined(std::initializer_list<const Bytes*> parts) {
  Bytes joined;
  for (const Bytes* part : parts) joined.insert(joined.end(), part->begin(), part->end());
  return joined;
}

Bytes FileBytes(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return Bytes(bytes.begin(), bytes.end());
}

// Where two byte strings first differ, for the failure message.
std::string FirstDifference(const Bytes& written, const Bytes& expected) {
  std::size_t at = 0;
  while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
  if (at == written.size() && at == expected.size()) return "none";
  return "first at byte " + std::to_string(at) + " (" + std::to_string(written.size()) + " bytes written, " +
         std::to_string(expected.size()) + " expected)";
}

TEST(KmxFixture, TheWriterWritesItByteForByte) {
  ASSERT_EQ(kFrameHeader.size(), kmx::kFrameHeaderSize);
  ASSERT_EQ(kRecordingHeader.size(), kRecordingHeaderSize);
  ASSERT_EQ(kIndexEntry.size(), kIndexEntrySize);
  TemporaryFolder folder;
  const std::string path = folder.File("fixture.kmx");
  kmx::RecordingSummary summary;
  summary.slot = 3;
  summary.record_event = 2;
  std::strcpy(summary.title, "Gate");
  {
    kmx::RecordingFileWriter writer;
    ASSERT_TRUE(writer.Create(path, summary));
    ASSERT_TRUE(writer.Append(FixtureFrame(), kPayload.data()));
    writer.Finish();
  }
  const Bytes recording = FileBytes(path);
  const Bytes expected = Joined({&kRecordingHeader, &kFrameHeader, &kPayload});
  EXPECT_TRUE(recording == expected) << "recording differs: " << FirstDifference(recording, expected);
  const Bytes index = FileBytes(folder.File("fixture.idx"));
  EXPECT_TRUE(index == kIndexEntry) << "index differs: " << FirstDifference(index, kIndexEntry);
}

TEST(KmxFixture, TheReaderAcceptsItsFrame) {
  const Bytes record = Joined({&kFrameHeader, &kPayload});
  const kmx::MemoryByteSource source(record.data(), record.size());
  kmx::FrameAt frame;
  ASSERT_EQ(kmx::ReadFrameAt(source, 0, &frame), kmx::FrameRead::Frame);
  const kmx::FrameInfo expected = FixtureFrame();
  EXPECT_EQ(frame.info.length, expected.length);
  EXPECT_EQ(frame.info.kind, expected.kind);
  EXPECT_EQ(frame.info.coding, expected.coding);
  EXPECT_EQ(frame.info.device_channel, expected.device_channel);
  EXPECT_EQ(frame.info.width, expected.width);
  EXPECT_EQ(frame.info.height, expected.height);
  EXPECT_EQ(frame.info.time_stamp, expected.time_stamp);
  EXPECT_EQ(std::memcmp(&frame.info.time, &expected.time, sizeof expected.time), 0);
  EXPECT_EQ(frame.End(), record.size());
  Bytes payload;
  ASSERT_TRUE(kmx::ReadPayload(source, frame, &payload));
  EXPECT_EQ(payload, kPayload);
}

// The check value covers every byte before it: one bit changed anywhere in
// bytes 0..39 and the header is refused.
TEST(KmxFixture, ABitChangedInTheFrameHeaderIsRefused) {
  for (std::size_t byte = 0; byte < kFrameHeader.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes changed = kFrameHeader;
      changed[byte] = static_cast<unsigned char>(changed[byte] ^ (1u << bit));
      kmx::FrameInfo frame;
      EXPECT_FALSE(kmx::DecodeFrameHeader(changed.data(), &frame)) << "byte " << byte << " bit " << bit;
    }
  }
}

}  // namespace
}  // namespace dvr::test
