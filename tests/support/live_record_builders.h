// Records of the live engine with sensible defaults, for tests to deliver
// through TestLiveEngine. Each builder owns the bytes its record points to
// (pixels, frame data, sound), so the record stays valid as long as the
// builder; copies point to their own bytes. Not thread-safe: a builder
// belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live_records.h"

namespace dvr::test {

inline constexpr int32_t kDefaultPictureWidth = 352;
inline constexpr int32_t kDefaultPictureHeight = 288;
inline constexpr int32_t kPictureBytesPerPixel = 4;
inline constexpr std::size_t kDefaultBitsDataSize = 1024;
inline constexpr uint8_t kDefaultBitsKind = 1;
inline constexpr uint32_t kDefaultAudioSampleRate = 8000;
inline constexpr uint16_t kDefaultAudioBitsPerSample = 16;
inline constexpr std::size_t kDefaultAudioBlockSize = 640;

// The byte at index i of every TestPicture's pixels: a pattern that tells
// one offset from another.
uint8_t PicturePatternByte(std::size_t index);

// A decoded picture: width x height pixels of PicturePatternByte, no time,
// no texts, no channel number, 240-line fields.
class TestPicture {
 public:
  explicit TestPicture(int32_t width = kDefaultPictureWidth, int32_t height = kDefaultPictureHeight);
  TestPicture(const TestPicture& other);
  TestPicture& operator=(const TestPicture& other);

  LiveFrame& frame() { return frame_; }
  const LiveFrame& frame() const { return frame_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // Changes the size (and the pixels to the pattern of the new size).
  TestPicture& SetSize(int32_t width, int32_t height);
  TestPicture& SetTime(const SYSTEMTIME& time);
  TestPicture& ClearTime();
  TestPicture& SetFieldHeight288(bool on);
  // Sets the flag and the text (cut to the field).
  TestPicture& SetFirstText(const std::string& text);
  TestPicture& SetSecondText(const std::string& text);
  TestPicture& SetChannelNumber(int32_t number);
  TestPicture& SetTimeStamp(int32_t stamp);

 private:
  std::vector<uint8_t> pixels_;
  LiveFrame frame_{};
};

// A compressed frame: kDefaultBitsDataSize bytes of data, kind
// kDefaultBitsKind, with a frame time (so that no clock sync starts), and
// distinct values in every field that is passed on.
class TestBits {
 public:
  TestBits();
  TestBits(const TestBits& other);
  TestBits& operator=(const TestBits& other);

  LiveBits& bits() { return bits_; }
  const LiveBits& bits() const { return bits_; }
  const std::vector<uint8_t>& data() const { return data_; }

  TestBits& SetKind(uint8_t kind);
  TestBits& SetTime(const SYSTEMTIME& time);
  // Time flag 0: the frame carries no time.
  TestBits& ClearTime();
  TestBits& SetText(const std::string& text);
  TestBits& SetValue86(uint32_t value);
  // A frame without data (address 0).
  TestBits& ClearData();

 private:
  std::vector<uint8_t> data_;
  LiveBits bits_{};
};

// A block of sound: kDefaultAudioBlockSize bytes of 16-bit mono PCM at
// kDefaultAudioSampleRate.
class TestAudio {
 public:
  explicit TestAudio(std::size_t size = kDefaultAudioBlockSize);
  TestAudio(const TestAudio& other);
  TestAudio& operator=(const TestAudio& other);

  LiveAudio& audio() { return audio_; }
  LiveAudio* address() { return &audio_; }
  const std::vector<uint8_t>& data() const { return data_; }

  TestAudio& SetFormat(uint16_t channels, uint32_t sample_rate, uint16_t bits_per_sample);

 private:
  std::vector<uint8_t> data_;
  LiveAudio audio_{};
};

// A fixed date-time used by the builders: 2024-03-15 (a Friday) 10:20:30.400.
SYSTEMTIME SampleTime();

}  // namespace dvr::test
