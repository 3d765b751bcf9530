// A simulated device's live streams: MJPEG that parses and decodes (with
// our reader and with ffprobe/ffmpeg), device time on every picture, the
// recorder's display output, and mu-law sound at its rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/http_fetch.h"
#include "tests/reference/devsim/mjpeg_parts.h"
#include "tests/support/command_output.h"

namespace dvr::devsim {
namespace {

using test::Fetch;
using test::FetchOptions;

constexpr std::size_t kEnoughForAFewPictures = 120 * 1024;

std::chrono::system_clock::time_point At(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return std::chrono::system_clock::from_time_t(timegm(&fields));
}

// "YYYY-MM-DD HH:MM:SS.mmm"
bool IsDeviceTimeText(const std::string& text) {
  constexpr std::string_view kForm = "0000-00-00 00:00:00.000";
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return false;
  }
  return true;
}

std::vector<test::MjpegPart> ReadPictures(const std::string& url, std::size_t bytes) {
  FetchOptions options;
  options.stop_after = bytes;
  const auto reply = Fetch(url, options);
  EXPECT_EQ(reply.http_status, 200);
  EXPECT_EQ(reply.content_type, "multipart/x-mixed-replace; boundary=kmxframe");
  bool ok = false;
  auto parts = test::ParseMjpeg(reply.body, "kmxframe", &ok);
  EXPECT_TRUE(ok);
  return parts;
}

TEST(MjpegStream, PartsDecodeToThePictureSizeAndCarryTheDeviceClock) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  DeviceOptions small;
  small.width = 176;
  small.height = 144;
  SimulatedDevice& recorder = simulator.AddRecorder(small);
  camera.SetClock(At(2031, 5, 6, 7, 8, 9));

  const auto parts = ReadPictures(camera.base_url() + "/kmx/video?channel=1", kEnoughForAFewPictures);
  ASSERT_GE(parts.size(), 2u);
  for (const auto& part : parts) {
    int width = 0, height = 0;
    ASSERT_TRUE(test::DecodeJpeg(part.jpeg, &width, &height));
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    EXPECT_TRUE(IsDeviceTimeText(part.device_time)) << part.device_time;
    EXPECT_EQ(part.device_time.substr(0, 17), "2031-05-06 07:08:") << part.device_time;
  }
  EXPECT_LT(parts[0].device_time, parts[1].device_time);

  for (int channel = 0; channel <= 4; ++channel) {
    const auto recorder_parts =
        ReadPictures(recorder.base_url() + "/kmx/video?channel=" + std::to_string(channel), 12 * 1024);
    ASSERT_FALSE(recorder_parts.empty()) << channel;
    int width = 0, height = 0;
    ASSERT_TRUE(test::DecodeJpeg(recorder_parts[0].jpeg, &width, &height));
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);
  }
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/video?channel=5").http_status, 404);
  EXPECT_EQ(Fetch(camera.base_url() + "/kmx/video?channel=x").http_status, 404);
}

TEST(MjpegStream, RecorderViewCommandChangesItsDisplayOutput) {
  Simulator simulator;
  SimulatedDevice& recorder = simulator.AddRecorder();
  EXPECT_EQ(recorder.DisplayView(), 0);
  const auto split = ReadPictures(recorder.base_url() + "/kmx/video?channel=0", 30 * 1024);
  ASSERT_FALSE(split.empty());

  const auto reply = Fetch(recorder.base_url() + "/kmx/command?code=2&value=3");
  EXPECT_EQ(reply.http_status, 200);
  EXPECT_EQ(reply.body, "OK\n");
  EXPECT_EQ(recorder.DisplayView(), 3);
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/command?code=2&value=9").http_status, 400);
  EXPECT_EQ(recorder.DisplayView(), 3);
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/display?mode=3").body, "OK\n");

  const auto full = ReadPictures(recorder.base_url() + "/kmx/video?channel=0", 30 * 1024);
  ASSERT_FALSE(full.empty());
  EXPECT_NE(split[0].jpeg, full[0].jpeg);
}

// ffprobe and ffmpeg, which we did not write, read the stream as MJPEG.
TEST(MjpegStream, FfmpegReadsAndDecodesIt) {
  Simulator simulator;
  DeviceOptions options;
  options.width = 320;
  options.height = 240;
  SimulatedDevice& camera = simulator.AddCamera(options);
  const std::string url = "http://admin:admin@127.0.0.1:" + std::to_string(camera.port()) + "/kmx/video?channel=1";

  const dvr::test::CommandOutput probed = dvr::test::RunCommand(
      "timeout 20 ffprobe -v error -f mpjpeg -select_streams v:0 -show_entries stream=codec_name,width,height "
      "-of csv=p=0 '" + url + "'");
  EXPECT_EQ(probed.exit_status, 0);
  EXPECT_EQ(probed.output, "mjpeg,320,240\n");

  constexpr int kPictures = 5;
  const dvr::test::CommandOutput bytes = dvr::test::RunCommand("timeout 20 ffmpeg -v error -f mpjpeg -i '" + url +
                                                                "' -frames:v " + std::to_string(kPictures) +
                                                                " -f rawvideo -pix_fmt gray - | wc -c");
  EXPECT_EQ(bytes.exit_status, 0);
  EXPECT_EQ(std::stol(bytes.output), kPictures * 320 * 240);
}

// G.711 mu-law to linear, written out here so the check does not share the device's encoder.
int LinearFromMuLaw(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  const int exponent = (code >> 4) & 0x07;
  const int magnitude = (((code & 0x0F) << 3) + 0x84) << exponent;
  return (code & 0x80) ? 0x84 - magnitude : magnitude - 0x84;
}

TEST(SoundStream, MuLawToneAtEightThousandSamplesASecond) {
  Simulator simulator;
  SimulatedDevice& recorder = simulator.AddRecorder();
  constexpr std::size_t kSamples = 4000;  // half a second
  FetchOptions options;
  options.stop_after = kSamples;
  const auto reply = Fetch(recorder.base_url() + "/kmx/audio?channel=2", options);
  EXPECT_EQ(reply.http_status, 200);
  EXPECT_EQ(reply.content_type, "audio/basic");
  ASSERT_GE(reply.body.size(), kSamples);
  // Paced by the clock: half a second of sound cannot arrive much sooner than that.
  EXPECT_GE(std::chrono::duration<double>(reply.elapsed).count(), 0.45);

  // Channel 2 plays 500 Hz: a thousand sign changes a second.
  int crossings = 0;
  int peak = 0;
  for (std::size_t i = 1; i < kSamples; ++i) {
    const int before = LinearFromMuLaw(static_cast<uint8_t>(reply.body[i - 1]));
    const int now = LinearFromMuLaw(static_cast<uint8_t>(reply.body[i]));
    if ((before < 0) != (now < 0)) ++crossings;
    peak = std::max(peak, std::abs(now));
  }
  EXPECT_NEAR(crossings, 500, 10);
  EXPECT_GT(peak, 4000);
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/audio?channel=7").http_status, 404);
}

}  // namespace
}  // namespace dvr::devsim
