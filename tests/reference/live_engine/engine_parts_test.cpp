// The engine's parts that need no network: URL templates, the multipart
// reader, the device's description and clock, mu-law, picture scaling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/live_engine/device_description.h"
#include "reference/live_engine/multipart_reader.h"
#include "reference/live_engine/picture_scaling.h"
#include "reference/live_engine/reference_live_engine.h"
#include "reference/live_engine/sound_format.h"
#include "reference/live_engine/url_template.h"

namespace dvr::live_engine {
namespace {

TEST(UrlTemplate, ReplacesEveryPlaceholderAndEncodesCredentials) {
  const StreamTarget target{"10.1.2.3", 554, 2, "ad min", "p@ss:/word"};
  EXPECT_EQ(ExpandUrlTemplate("rtsp://{user}:{password}@{address}:{port}/ch{channel}?a={x}{", target),
            "rtsp://ad%20min:p%40ss%3A%2Fword@10.1.2.3:554/ch2?a={x}{");
  EXPECT_EQ(ExpandUrlTemplate("", target), "");
}

TEST(UrlTemplate, RequestUrlsKeepTheirDelimitersAndEncodeWhatCannotStandInAUrl) {
  const struct {
    const char* url;
    const char* sent;
  } cases[] = {
      {"http://h:80/cgi-bin/user/Serial.cgi?action=write&device=MASTER&data=0xFF 0x01",
       "http://h:80/cgi-bin/user/Serial.cgi?action=write&device=MASTER&data=0xFF%200x01"},
      {"http://h/a?b=%41&c=d#e", "http://h/a?b=%41&c=d#e"},
      {"http://h/a?t=\"x\"<{|}>^`\\", "http://h/a?t=%22x%22%3C%7B%7C%7D%3E%5E%60%5C"},
      {"http://h/a?t=\x7f\xc3\xa9\t", "http://h/a?t=%7F%C3%A9%09"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeBytesOutsideUrls(c.url), c.sent) << c.url;
}

TEST(UrlTemplate, OnlyPlainHostsMayStandInAUrl) {
  for (const char* address : {"127.0.0.1", "camera-7.local", "[::1]", "[fe80::1]"}) {
    EXPECT_TRUE(IsPlainHostAddress(address)) << address;
  }
  for (const char* address : {"", "a/b", "host?x", "user@host", "a b", "[::1", "[]", "host:80"}) {
    EXPECT_FALSE(IsPlainHostAddress(address)) << address;
  }
}

class MultipartTest : public testing::Test {
 protected:
  static std::string Part(const std::string& body, const std::string& extra_headers = "") {
    return "--b\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extra_headers + "\r\n" + body + "\r\n";
  }
  bool Feed(const std::string& bytes) {
    return reader_.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), [this](const MultipartPart& part) {
      bodies_.emplace_back(reinterpret_cast<const char*>(part.body.data()), part.body.size());
      times_.push_back(part.device_time);
    });
  }
  MultipartReader reader_{"b"};
  std::vector<std::string> bodies_;
  std::vector<std::optional<SYSTEMTIME>> times_;
};

TEST_F(MultipartTest, PartsComeWholeHoweverTheBytesAreSplit) {
  const std::string stream = Part("first\r\n--b inside", "X-Device-Time: 2024-02-29 23:59:58.007\r\n") + Part("2nd");
  for (const char ch : stream) ASSERT_TRUE(Feed(std::string(1, ch)));
  ASSERT_EQ(bodies_, (std::vector<std::string>{"first\r\n--b inside", "2nd"}));
  ASSERT_TRUE(times_[0].has_value());
  EXPECT_EQ(times_[0]->wYear, 2024);
  EXPECT_EQ(times_[0]->wDay, 29);
  EXPECT_EQ(times_[0]->wDayOfWeek, 4) << "a Thursday";
  EXPECT_EQ(times_[0]->wMilliseconds, 7);
  EXPECT_FALSE(times_[1].has_value());
}

// Parts that the new bytes hold whole are handed on from those bytes, not
// from a copy; a part split between pieces comes from the reader's buffer.
TEST_F(MultipartTest, PartsHeldWholeAreReadWhereTheyArrived) {
  const std::string first = Part("whole one") + Part("whole two") + Part("split").substr(0, 40);
  const std::string rest = Part("split").substr(40) + Part("after");
  std::vector<bool> in_place;
  for (const std::string* piece : {&first, &rest}) {
    const auto* begin = reinterpret_cast<const uint8_t*>(piece->data());
    ASSERT_TRUE(reader_.Feed(begin, piece->size(), [&](const MultipartPart& part) {
      bodies_.emplace_back(reinterpret_cast<const char*>(part.body.data()), part.body.size());
      in_place.push_back(part.body.data() >= begin && part.body.data() + part.body.size() <= begin + piece->size());
    }));
  }
  EXPECT_EQ(bodies_, (std::vector<std::string>{"whole one", "whole two", "split", "after"}));
  EXPECT_EQ(in_place, (std::vector<bool>{true, true, false, false}));
}

TEST_F(MultipartTest, ABodyAboveTheLimitOrWithoutLengthBreaksTheStream) {
  EXPECT_FALSE(Feed("--b\r\nContent-Length: " + std::to_string(kMaxPartBytes + 1) + "\r\n\r\n"));
  MultipartReader no_length("b");
  const std::string part = "--b\r\nContent-Type: image/jpeg\r\n\r\nxx";
  EXPECT_FALSE(no_length.Feed(reinterpret_cast<const uint8_t*>(part.data()), part.size(), [](const MultipartPart&) {}));
}

TEST_F(MultipartTest, ABoundaryThatNeverComesBreaksTheStream) {
  ASSERT_TRUE(Feed(Part("one")));
  const std::string noise(kMaxBytesBeforeBoundary / 4, 'x');
  bool accepted = true;
  for (int round = 0; round < 5 && accepted; ++round) accepted = Feed(noise);
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(Feed(Part("late"))) << "a broken reader stays broken";
  EXPECT_EQ(bodies_.size(), 1u);
}

TEST_F(MultipartTest, EndlessHeadersBreakTheStream) {
  ASSERT_TRUE(Feed("--b\r\n"));
  bool accepted = true;
  for (std::size_t sent = 0; sent <= 2 * kMaxPartHeaderBytes && accepted; sent += 12) accepted = Feed("X-Pad: abc\r\n");
  EXPECT_FALSE(accepted);
}

TEST(MultipartBoundary, FromTheContentType) {
  EXPECT_EQ(MultipartBoundary("multipart/x-mixed-replace; boundary=frame"), "frame");
  EXPECT_EQ(MultipartBoundary("multipart/x-mixed-replace;Boundary=\"a b\";x=1"), "a b");
  EXPECT_EQ(MultipartBoundary("multipart/x-mixed-replace; boundary=abc ; x=1"), "abc");
  EXPECT_EQ(MultipartBoundary("image/jpeg"), "");
}

TEST(DeviceTime, AcceptsOnlyRealTimes) {
  EXPECT_TRUE(ParseDeviceTime("2026-12-18 10:20:30").has_value());
  for (const char* text : {"2026-02-30 10:20:30", "2026-13-01 00:00:00", "2026-12-18 24:00:00", "2026-12-18",
                           "2026-12-18 10:20:30.5x", "garbage"}) {
    EXPECT_FALSE(ParseDeviceTime(text).has_value()) << text;
  }
}

TEST(DeviceDescriptionReply, NeedsTypeAndChannels) {
  const auto description = ParseDeviceDescription("Name=Hall\r\nDeviceType=31\r\nChannels=4\r\n");
  ASSERT_TRUE(description.has_value());
  EXPECT_EQ(description->device_type, 31);
  EXPECT_EQ(description->channels, 4);
  for (const char* reply : {"DeviceType=31\n", "Channels=4\n", "DeviceType=x\nChannels=4", "DeviceType=24\nChannels=0",
                            "DeviceType=70000\nChannels=1", "<html>401</html>"}) {
    EXPECT_FALSE(ParseDeviceDescription(reply).has_value()) << reply;
  }
}

TEST(DeviceDescriptionReply, ReadsTheSerialPtzPorts) {
  const auto description = ParseDeviceDescription(
      "DeviceType=31\nChannels=4\nPtzProtocol=25\nPtzAddress=7\nPtzProtocol.CH2=8\nPtzAddress.CH2=2\r\n"
      "PtzProtocol.CH16=27\nPtzAddress.CH16=255\nPtzProtocol.CH17=8\nPtzAddress.CH0=9\nPtzAddress.CH3=256\n"
      "PtzProtocolX=1\n");
  ASSERT_TRUE(description.has_value());
  EXPECT_EQ(description->master_ptz.protocol, 25);
  EXPECT_EQ(description->master_ptz.address, 7);
  EXPECT_EQ(description->channel_ptz[2].protocol, 8);
  EXPECT_EQ(description->channel_ptz[2].address, 2);
  EXPECT_EQ(description->channel_ptz[16].protocol, 27);
  EXPECT_EQ(description->channel_ptz[16].address, 255);
  // Channels outside 1..16, values outside a byte and unknown keys change nothing.
  EXPECT_EQ(description->channel_ptz[0].address, 0);
  EXPECT_EQ(description->channel_ptz[3].address, 0);
  EXPECT_EQ(description->channel_ptz[1].protocol, 0);
}

TEST(MuLaw, DecodesTheG711Table) {
  struct Case {
    uint8_t code;
    int16_t sample;
  };
  for (const Case& c : {Case{0xFF, 0}, Case{0x7F, 0}, Case{0x00, -32124}, Case{0x80, 32124}, Case{0xF0, 120},
                        Case{0x70, -120}, Case{0xEF, 132}}) {
    EXPECT_EQ(DecodeMuLaw(c.code), c.sample) << int(c.code);
  }
}

TEST(ScalePicture, ScalesBgraIntoTheDestinationSize) {
  // 2 x 2: blue, green / red, white; scaled to 4 x 4 each quarter keeps its colour at its corner.
  const std::vector<uint8_t> source = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::vector<uint8_t> destination(4 * 4 * 4 + 4, 0xAA);
  ASSERT_EQ(ScaleBgraPicture(source.data(), 2, 2, destination.data(), 4, 4), 1);
  const auto pixel = [&](int x, int y) {
    const auto at = static_cast<std::size_t>((y * 4 + x) * 4);
    return std::vector<int>{destination[at], destination[at + 1], destination[at + 2]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(3, 0), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(0, 3), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(pixel(3, 3), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(destination[64], 0xAA) << "nothing written past the destination";
  EXPECT_EQ(ScaleBgraPicture(nullptr, 2, 2, destination.data(), 4, 4), 0);
  EXPECT_EQ(ScaleBgraPicture(source.data(), 0, 2, destination.data(), 4, 4), 0);
  EXPECT_EQ(ScaleBgraPicture(source.data(), 2, 2, destination.data(), 4, -1), 0);
}

TEST(EngineSettingsCheck, RefusesTimeOutsNotAboveZeroAndAFixedTypeWithoutChannels) {
  ReferenceLiveEngineSettings settings;
  ReferenceLiveEngineDefaults(&settings);
  LiveEngine* engine = ReferenceLiveEngineCreate(&settings);
  ASSERT_NE(engine, nullptr);
  ReferenceLiveEngineDestroy(engine);
  ReferenceLiveEngineSettings zero_stall = settings;
  zero_stall.stall_time_ms = 0;
  EXPECT_EQ(ReferenceLiveEngineCreate(&zero_stall), nullptr);
  ReferenceLiveEngineSettings fixed = settings;
  fixed.device_type = 24;
  EXPECT_EQ(ReferenceLiveEngineCreate(&fixed), nullptr);
  fixed.channel_count = 1;
  engine = ReferenceLiveEngineCreate(&fixed);
  EXPECT_NE(engine, nullptr);
  ReferenceLiveEngineDestroy(engine);
  ReferenceLiveEngineDestroy(nullptr);
}

}  // namespace
}  // namespace dvr::live_engine
