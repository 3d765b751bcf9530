/*
 * Builds picture, compressed-frame and sound records whose data pointers lead into vectors that
 * the builders own. Constructors fill in recognisable values, and setters that return the builder
 * change the record afterwards. Copying a record also copies its pointer, so the copy operations
 * set it again to the new owner's bytes.
 */
#include "tests/support/live_record_builders.h"

#include <cstdio>
#include <cstring>

#include "platform/wave_out.h"
#include "tests/support/byte_pattern.h"

namespace dvr::test {

namespace {

constexpr int kBitsPerByte = 8;
// SetFormat copies a whole WaveFormat into the record's format bytes, so it must fit.
static_assert(sizeof(platform::WaveFormat) <= sizeof(LiveAudio::format));

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  // Cuts the text to N - 1 characters and ends it with a null; "%s" keeps percent signs in the
  // text literal.
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

// The index / 251 term stops the pattern from repeating every 256 bytes: index 0 gives 0, but
// index 256 gives 1792 + 1, whose low byte is 1.
uint8_t PicturePatternByte(std::size_t index) { return static_cast<uint8_t>((index * 7 + index / 251) & 0xFF); }

// SYSTEMTIME puts the day of the week before the day, so 5 is Friday and 15 the date.
SYSTEMTIME SampleTime() { return SYSTEMTIME{2024, 3, 5, 15, 10, 20, 30, 400}; }

TestPicture::TestPicture(int32_t width, int32_t height) { SetSize(width, height); }

TestPicture::TestPicture(const TestPicture& other) : pixels_(other.pixels_), frame_(other.frame_) {
  frame_.pixels = pixels_.data();
}

TestPicture& TestPicture::operator=(const TestPicture& other) {
  pixels_ = other.pixels_;
  frame_ = other.frame_;
  frame_.pixels = pixels_.data();
  return *this;
}

TestPicture& TestPicture::SetSize(int32_t width, int32_t height) {
  // A zero or negative side gives no pixels, though the frame still carries the sizes as given.
  const std::size_t pixel_count =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
  // Built on first use and shared by later calls, so the table is computed once.
  static const BytePattern pattern(&PicturePatternByte);
  pixels_.resize(pixel_count * kPictureBytesPerPixel);
  pattern.Fill(pixels_.data(), pixels_.size());
  // resize may move the bytes, so the address is taken after it.
  frame_.pixels = pixels_.data();
  frame_.width = width;
  frame_.height = height;
  return *this;
}

TestPicture& TestPicture::SetTime(const SYSTEMTIME& time) {
  frame_.time_flag = 1;
  frame_.picture_time = time;
  return *this;
}

TestPicture& TestPicture::ClearTime() {
  frame_.time_flag = 0;
  frame_.picture_time = SYSTEMTIME{};
  return *this;
}

TestPicture& TestPicture::SetFieldHeight288(bool on) {
  frame_.field_height_flag = on ? 1 : 0;
  return *this;
}

TestPicture& TestPicture::SetFirstText(const std::string& text) {
  frame_.first_text_flag = 1;
  SetText(frame_.first_text, text);
  return *this;
}

TestPicture& TestPicture::SetSecondText(const std::string& text) {
  frame_.second_text_flag = 1;
  SetText(frame_.second_text, text);
  return *this;
}

TestPicture& TestPicture::SetChannelNumber(int32_t number) {
  frame_.channel_number = number;
  return *this;
}

TestPicture& TestPicture::SetTimeStamp(int32_t stamp) {
  frame_.time_stamp = stamp;
  return *this;
}

TestBits::TestBits() : data_(kDefaultBitsDataSize) {
  for (std::size_t index = 0; index < data_.size(); ++index) data_[index] = static_cast<uint8_t>(index);
  bits_.data = data_.data();
  // Apart from kind, the values echo the numbers in their fields' names, so a field passed on in
  // the wrong place can be recognised.
  bits_.value_4 = 0x04040404u;
  bits_.byte_8 = 8;
  bits_.byte_10 = 10;
  bits_.byte_11 = 11;
  bits_.byte_12 = 12;
  bits_.byte_16 = 16;
  bits_.byte_20 = 20;
  bits_.kind = kDefaultBitsKind;
  bits_.byte_30 = 30;
  bits_.value_32 = 0x3232;
  bits_.value_34 = 0x3434;
  SetValue86(0x86868686u);
  for (std::size_t index = 0; index < sizeof bits_.value_96; ++index) {
    bits_.value_96[index] = static_cast<uint8_t>(0x96 + index);
  }
  bits_.value_128 = 0x12812812u;
  bits_.value_132 = 0x13213213u;
  SetTime(SampleTime());
}

TestBits::TestBits(const TestBits& other) : data_(other.data_), bits_(other.bits_) {
  // A record emptied by ClearData keeps its null address when copied.
  if (bits_.data != nullptr) bits_.data = data_.data();
}

TestBits& TestBits::operator=(const TestBits& other) {
  data_ = other.data_;
  bits_ = other.bits_;
  if (bits_.data != nullptr) bits_.data = data_.data();
  return *this;
}

TestBits& TestBits::SetKind(uint8_t kind) {
  bits_.kind = kind;
  return *this;
}

TestBits& TestBits::SetTime(const SYSTEMTIME& time) {
  bits_.time_flag = 1;
  bits_.frame_time = time;
  return *this;
}

TestBits& TestBits::ClearTime() {
  bits_.time_flag = 0;
  bits_.frame_time = SYSTEMTIME{};
  return *this;
}

TestBits& TestBits::SetText(const std::string& text) {
  // The qualified name reaches the free function; plain SetText would find this member.
  dvr::test::SetText(bits_.text, text);
  return *this;
}

TestBits& TestBits::SetValue86(uint32_t value) {
  std::memcpy(bits_.value_86, &value, sizeof value);
  return *this;
}

TestBits& TestBits::ClearData() {
  // The bytes stay in data_; just the record loses their address.
  bits_.data = nullptr;
  return *this;
}

TestAudio::TestAudio(std::size_t size) : data_(size) {
  for (std::size_t index = 0; index < data_.size(); ++index) data_[index] = static_cast<uint8_t>(index * 3);
  audio_.data = data_.data();
  audio_.length = static_cast<uint32_t>(size);
  SetFormat(1, kDefaultAudioSampleRate, kDefaultAudioBitsPerSample);
}

TestAudio::TestAudio(const TestAudio& other) : data_(other.data_), audio_(other.audio_) {
  audio_.data = data_.data();
}

TestAudio& TestAudio::operator=(const TestAudio& other) {
  data_ = other.data_;
  audio_ = other.audio_;
  audio_.data = data_.data();
  return *this;
}

TestAudio& TestAudio::SetFormat(uint16_t channels, uint32_t sample_rate, uint16_t bits_per_sample) {
  // Bytes for one sample of every channel: 1 channel of 16 bits gives 2, so 8000 samples a second
  // make 16000 bytes a second.
  const auto block_align = static_cast<uint16_t>(channels * bits_per_sample / kBitsPerByte);
  const platform::WaveFormat format{platform::kWaveFormatPcm, channels, sample_rate, sample_rate * block_align,
                                    block_align, bits_per_sample, 0};
  // Clears bytes beyond the WaveFormat, which the copy below does not reach.
  std::memset(audio_.format, 0, sizeof audio_.format);
  std::memcpy(audio_.format, &format, sizeof format);
  return *this;
}

}  // namespace dvr::test
