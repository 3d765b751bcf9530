// The host layer's MP4 export, checked with ffprobe and ffmpeg (which we did
// not write): MJPEG with sound and H.264 spans keep their pictures, times and
// sound; a span across two recordings is one file; each failure has its
// status and leaves no output behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "reference/host/mp4_export.h"
#include "tests/reference/host/ffprobe_report.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;
using host::Mp4ExportStatus;

const SYSTEMTIME kStart = MakeTime(2026, 11, 3, 12, 0, 0);

SYSTEMTIME At(int seconds, int milliseconds = 0) {
  return TimeAfter(kStart, static_cast<int64_t>(seconds) * 1000 + milliseconds);
}

class Mp4Export : public ::testing::Test {
 protected:
  // seconds of 25 pictures a second from start_second after kStart.
  SyntheticRecording Recording(const std::string& name, bool sound, int start_second = 0, int seconds = 10) const {
    SyntheticRecording recording;
    recording.path = folder_.File(name);
    recording.start = At(start_second);
    recording.seconds = seconds;
    recording.frames_per_second = 25;
    recording.sound = sound;
    return recording;
  }

  host::Mp4ExportResult Export(const std::vector<std::string>& recordings, const SYSTEMTIME& from,
                               const SYSTEMTIME& to) {
    host::Mp4ExportRequest request;
    request.recordings = recordings;
    request.from = from;
    request.to = to;
    request.output = output_;
    request.progress = [this](int percent) { progress_.push_back(percent); };
    return host::ExportMp4(request);
  }

  // The streams ffprobe finds, after ffmpeg has decoded every picture and
  // sample of the file without an error.
  static nlohmann::json ProbeDecodable(const std::string& path) {
    const DecodeRun decode = DecodeWithFfmpeg(path);
    EXPECT_EQ(decode.exit_status, 0) << decode.errors;
    EXPECT_EQ(decode.errors, "") << "ffmpeg reports errors while decoding";
    const nlohmann::json probe = ProbeMedia(path);
    EXPECT_FALSE(probe.is_discarded()) << "ffprobe cannot read " << path;
    return probe;
  }

  static const nlohmann::json& Stream(const nlohmann::json& probe, const std::string& type) {
    for (const nlohmann::json& stream : probe["streams"]) {
      if (stream["codec_type"] == type) return stream;
    }
    static const nlohmann::json kNone = nlohmann::json::object();
    return kNone;
  }

  // ffprobe's numbers are texts; -1 for anything else.
  static double Number(const nlohmann::json& value) {
    return value.is_string() ? std::stod(value.get<std::string>()) : -1;
  }

  TemporaryFolder folder_;
  std::string output_ = folder_.File("span.mp4");
  std::vector<int> progress_;
};

TEST_F(Mp4Export, AnMjpegSpanWithSoundKeepsItsPicturesTimesAndSound) {
  const SyntheticRecording recording = Recording("mjpeg.kmx", true);
  WriteRecording(recording);
  const host::Mp4ExportResult result = Export({recording.path}, At(2), At(6));
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.pictures, 100);
  EXPECT_EQ(result.duration_ms, 4000);
  EXPECT_EQ(result.sound_bytes, 100 * 320);

  const nlohmann::json probe = ProbeDecodable(output_);
  const nlohmann::json& video = Stream(probe, "video");
  EXPECT_EQ(video["codec_name"], "mjpeg");
  EXPECT_EQ(video["width"], 64);
  EXPECT_EQ(video["height"], 48);
  EXPECT_EQ(video["nb_read_frames"], "100") << "every picture of the span decodes";
  EXPECT_NEAR(Number(video["duration"]), 4.0, 0.001);
  const nlohmann::json& audio = Stream(probe, "audio");
  EXPECT_EQ(audio["codec_name"], "pcm_mulaw");
  EXPECT_EQ(audio["codec_tag_string"], "ulaw");
  EXPECT_EQ(audio["sample_rate"], "8000");
  EXPECT_EQ(audio["channels"], 1);
  EXPECT_NEAR(Number(audio["duration"]), 4.0, 0.001);
  EXPECT_NEAR(Number(probe["format"]["duration"]), 4.0, 0.001);

  // The span's first picture is picture 50 of the recording, its last 149.
  for (const auto& [exported, recorded] : {std::pair{0, 50}, std::pair{99, 149}}) {
    const std::string picture = DecodedPicture(output_, exported);
    ASSERT_EQ(picture.size(), 64u * 48u * 4u) << exported;
    EXPECT_EQ(FindBar(picture.data(), 64, 48), BarOf(recorded, 64)) << exported;
  }
  const std::vector<double> times = PacketTimes(output_, "v:0");
  ASSERT_EQ(times.size(), 100u);
  for (std::size_t i = 0; i < times.size(); ++i) ASSERT_NEAR(times[i], 0.04 * static_cast<double>(i), 1e-6) << i;
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_FALSE(fs::exists(output_ + ".part"));
}

TEST_F(Mp4Export, AnH264SpanStartsAtAKeyPictureAndIsPlainMp4) {
  const SyntheticRecording recording = Recording("h264.kmx", false);
  if (!WriteH264Recording(recording, 10)) GTEST_SKIP() << "libavcodec has no libx264 encoder";
  // Key pictures every 0.4 s: the first at or after 2.1 s is picture 60, at 2.4 s.
  const host::Mp4ExportResult result = Export({recording.path}, At(2, 100), At(6));
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(kmx::MillisecondsOf(result.first), kmx::MillisecondsOf(At(2, 400)));
  EXPECT_EQ(result.pictures, 90);

  const nlohmann::json probe = ProbeDecodable(output_);
  EXPECT_EQ(probe["format"]["tags"]["major_brand"], "isom") << "no sound: a plain MP4";
  EXPECT_EQ(probe["streams"].size(), 1u);
  const nlohmann::json& video = Stream(probe, "video");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["codec_tag_string"], "avc1");
  EXPECT_EQ(video["nb_read_frames"], "90");
  EXPECT_EQ(FindBar(DecodedPicture(output_, 0).data(), 64, 48), BarOf(60, 64));
  EXPECT_EQ(FindBar(DecodedPicture(output_, 89).data(), 64, 48), BarOf(149, 64));
  EXPECT_NEAR(Number(video["duration"]), 3.6, 0.001);
}

TEST_F(Mp4Export, ASpanAcrossTwoRecordingsIsOneFile) {
  const SyntheticRecording first = Recording("first.kmx", false, 0, 5);
  const SyntheticRecording second = Recording("second.kmx", false, 5, 5);
  WriteRecording(first);
  WriteRecording(second);
  // Given in either order, the recordings are taken in time order.
  const host::Mp4ExportResult result = Export({second.path, first.path}, At(3), At(8));
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.pictures, 125);
  const nlohmann::json probe = ProbeDecodable(output_);
  EXPECT_EQ(probe["format"]["tags"]["major_brand"], "isom") << "no sound: a plain MP4";
  EXPECT_EQ(probe["streams"].size(), 1u);
  EXPECT_EQ(Stream(probe, "video")["codec_name"], "mjpeg");
  EXPECT_EQ(Stream(probe, "video")["nb_read_frames"], "125");
  EXPECT_NEAR(Number(Stream(probe, "video")["duration"]), 5.0, 0.001);
  // Picture 25 of the second recording (at 6 s) is the 75th of the span.
  EXPECT_EQ(FindBar(DecodedPicture(output_, 75).data(), 64, 48), BarOf(25, 64));
  const std::vector<double> times = PacketTimes(output_, "v:0");
  ASSERT_EQ(times.size(), 125u);
  EXPECT_NEAR(times[50] - times[49], 0.04, 1e-6) << "no gap where the second recording begins";
}

TEST_F(Mp4Export, SoundAfterABreakStaysWithItsPictures) {
  // Sound only in the first and last second: the silence between is filled in.
  const SyntheticRecording first = Recording("first.kmx", true, 0, 1);
  const SyntheticRecording middle = Recording("middle.kmx", false, 1, 2);
  const SyntheticRecording last = Recording("last.kmx", true, 3, 1);
  for (const SyntheticRecording& recording : {first, middle, last}) WriteRecording(recording);
  const host::Mp4ExportResult result = Export({first.path, middle.path, last.path}, At(0), At(4));
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.sound_bytes, 4 * 8000);
  const nlohmann::json probe = ProbeDecodable(output_);
  EXPECT_NEAR(Number(Stream(probe, "audio")["duration"]), 4.0, 0.001);

  // Inside the break the file's sound track stays empty.
  const host::Mp4ExportResult quiet = Export({first.path, middle.path, last.path}, At(1, 500), At(2, 500));
  ASSERT_TRUE(quiet.ok()) << quiet.message;
  EXPECT_EQ(quiet.sound_bytes, 0);
  EXPECT_EQ(Stream(ProbeDecodable(output_), "video")["nb_read_frames"], "25");
}

TEST_F(Mp4Export, FailuresHaveTheirStatusAndLeaveNoFile) {
  const SyntheticRecording recording = Recording("mjpeg.kmx", false);
  WriteRecording(recording);
  const SyntheticRecording overlapping = Recording("overlapping.kmx", false, 5);
  WriteRecording(overlapping);
  const std::string not_recording = folder_.File("text.kmx");
  WriteFile(not_recording, std::string(200, 'x'));
  const SyntheticRecording h264 = Recording("h264.kmx", false, 10);
  const bool have_h264 = WriteH264Recording(h264, 10);
  // A frame in the fifth second overwritten.
  const std::string damaged = folder_.File("damaged.kmx");
  fs::copy_file(recording.path, damaged);
  fs::copy_file(fs::path(recording.path).replace_extension(".idx"), fs::path(damaged).replace_extension(".idx"));
  {
    std::vector<ScannedFrame> frames = ScanFrames(recording.path);
    std::string bytes = ReadFile(damaged);
    bytes.replace(frames[110].frame.offset, 4, "XXXX");
    WriteFile(damaged, bytes);
  }
  struct Case {
    const char* name;
    std::vector<std::string> recordings;
    SYSTEMTIME from;
    SYSTEMTIME to;
    Mp4ExportStatus status;
  };
  std::vector<Case> cases = {
      {"span ends before it starts", {recording.path}, At(6), At(2), Mp4ExportStatus::kBadSpan},
      {"empty span", {recording.path}, At(2), At(2), Mp4ExportStatus::kBadSpan},
      {"span after the recording", {recording.path}, At(20), At(30), Mp4ExportStatus::kEmptySpan},
      {"not a recording", {recording.path, not_recording}, At(2), At(6), Mp4ExportStatus::kCannotRead},
      {"missing file", {folder_.File("none.kmx")}, At(2), At(6), Mp4ExportStatus::kCannotRead},
      {"damaged inside the span", {damaged}, At(2), At(6), Mp4ExportStatus::kDamaged},
      {"overlapping recordings", {recording.path, overlapping.path}, At(2), At(12), Mp4ExportStatus::kOverlapping},
  };
  if (have_h264) {
    cases.push_back({"MJPEG then H.264", {recording.path, h264.path}, At(8), At(12), Mp4ExportStatus::kMixedPictures});
  }
  WriteFile(output_, "kept");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const host::Mp4ExportResult result = Export(test.recordings, test.from, test.to);
    EXPECT_EQ(result.status, test.status) << host::Mp4ExportStatusName(result.status) << ": " << result.message;
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(ReadFile(output_), "kept") << "a failed export replaces nothing";
    EXPECT_FALSE(fs::exists(output_ + ".part"));
  }
  // A span that ends before the damage exports.
  EXPECT_TRUE(Export({damaged}, At(0), At(4)).ok());

  // Outputs that cannot be written or must not be replaced.
  const std::string recording_bytes = ReadFile(recording.path);
  const std::string index = fs::path(recording.path).replace_extension(".idx").string();
  const std::string index_bytes = ReadFile(index);
  for (const std::string& output :
       {folder_.File("no-such-folder/span.mp4"), recording.path, index, overlapping.path}) {
    SCOPED_TRACE(output);
    output_ = output;
    EXPECT_EQ(Export({recording.path}, At(2), At(6)).status, Mp4ExportStatus::kCannotWrite);
  }
  EXPECT_EQ(ReadFile(recording.path), recording_bytes);
  EXPECT_EQ(ReadFile(index), index_bytes);
  EXPECT_TRUE(ScanFrames(overlapping.path).size() == 250u) << "a recording not exported is not replaced either";
}

TEST_F(Mp4Export, ACancelledExportStopsAndLeavesNoFile) {
  const SyntheticRecording recording = Recording("mjpeg.kmx", false);
  WriteRecording(recording);
  std::atomic<bool> cancel{false};
  host::Mp4ExportRequest request;
  request.recordings = {recording.path};
  request.from = At(0);
  request.to = At(10);
  request.output = output_;
  request.cancel = &cancel;
  int calls = 0;
  request.progress = [&](int percent) {
    ++calls;
    if (percent >= 30) cancel = true;
  };
  const host::Mp4ExportResult result = host::ExportMp4(request);
  EXPECT_EQ(result.status, Mp4ExportStatus::kCancelled);
  EXPECT_GT(calls, 1);
  EXPECT_FALSE(fs::exists(output_));
  EXPECT_FALSE(fs::exists(output_ + ".part"));
}

TEST(DeviceTimeText, OnlyTheTypedFormAndRealDatesParse) {
  struct Case {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
      {"2026-11-03 12:00:05", true},  {"2024-02-29 23:59:59", true},  {"2026-02-29 00:00:00", false},
      {"2026-11-03T12:00:05", false}, {"2026-11-03 12:00", false},    {"2026-13-03 12:00:05", false},
      {"2026-11-03 24:00:00", false}, {"2026-11-03 12:00:5x", false}, {"", false},
      {" 2026-11-03 12:00:05", false}, {"2026-11-03 12:00:05 ", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    const std::optional<SYSTEMTIME> time = host::ParseDeviceTime(test.text);
    EXPECT_EQ(time.has_value(), test.parses);
  }
  const std::optional<SYSTEMTIME> time = host::ParseDeviceTime("2026-11-03 12:00:05");
  ASSERT_TRUE(time);
  EXPECT_EQ(kmx::MillisecondsOf(*time), kmx::MillisecondsOf(At(5)));
}

}  // namespace
}  // namespace dvr::test
