// dvrhost export run as a user runs it: a span typed as device times across
// two recordings becomes one MP4 that ffprobe and ffmpeg read; a time typed
// in another form is a bad argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/reference/devsim/json_text.h"
#include "tests/reference/host/ffprobe_report.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/command_output.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;

class DvrhostExport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      SyntheticRecording recording;
      recording.path = folder_.File("piece" + std::to_string(i) + ".kmx");
      recording.start = MakeTime(2026, 11, 3, 12, 0, 5 * i);
      recording.seconds = 5;
      recording.frames_per_second = 10;
      recording.sound = true;
      WriteRecording(recording);
      pieces_ += " " + ShellQuote(recording.path);
      last_piece_ = recording.path;
    }
  }

  int Export(const std::string& from, const std::string& to, bool with_output = true) {
    const std::string output = with_output ? " " + ShellQuote(output_) : "";
    return RunCommand(ShellQuote(DVR_TEST_DVRHOST) + " --json export" + pieces_ + output + " --from " +
                      ShellQuote(from) + " --to " + ShellQuote(to) + " >" + ShellQuote(folder_.File("out.json")) +
                      " 2>" + ShellQuote(folder_.File("status.txt")))
        .exit_status;
  }

  TemporaryFolder folder_;
  std::string pieces_;
  std::string last_piece_;
  std::string output_ = folder_.File("span.mp4");
};

TEST_F(DvrhostExport, ASpanAcrossTwoRecordingsBecomesOneMp4) {
  ASSERT_EQ(Export("2026-11-03 12:00:02", "2026-11-03 12:00:08"), 0) << ReadFile(folder_.File("status.txt"));
  const nlohmann::json out = ParseJsonOrDiscarded(ReadFile(folder_.File("out.json")));
  ASSERT_TRUE(out.is_object()) << ReadFile(folder_.File("out.json"));
  EXPECT_EQ(out["pictures"], 60);
  EXPECT_EQ(out["first"], "2026-11-03 12:00:02");
  EXPECT_EQ(out["last"], "2026-11-03 12:00:07");
  EXPECT_EQ(out["duration_ms"], 6000);
  EXPECT_NE(ReadFile(folder_.File("status.txt")).find("100%"), std::string::npos) << "the progress bar ends at 100";

  const DecodeRun decode = DecodeWithFfmpeg(output_);
  EXPECT_EQ(decode.exit_status, 0);
  EXPECT_EQ(decode.errors, "");
  const nlohmann::json probe = ProbeMedia(output_);
  ASSERT_FALSE(probe.is_discarded());
  EXPECT_EQ(probe["streams"].size(), 2u);
  EXPECT_EQ(probe["streams"][0]["nb_read_frames"], "60");
  EXPECT_EQ(probe["format"]["duration"], "6.000000");
}

TEST_F(DvrhostExport, ATimeInAnotherFormIsABadArgument) {
  EXPECT_EQ(Export("2026-11-03T12:00:02", "2026-11-03 12:00:08"), kExitBadArguments);
  EXPECT_NE(ReadFile(folder_.File("status.txt")).find("YYYY-MM-DD HH:MM:SS"), std::string::npos)
      << ReadFile(folder_.File("status.txt"));
  EXPECT_FALSE(fs::exists(output_));
}

// Without OUT.mp4 the last recording stands where the output goes: it is
// refused, not replaced.
TEST_F(DvrhostExport, AForgottenOutputReplacesNoRecording) {
  const std::string before = ReadFile(last_piece_);
  EXPECT_EQ(Export("2026-11-03 12:00:02", "2026-11-03 12:00:08", false), kExitFailure);
  EXPECT_NE(ReadFile(folder_.File("status.txt")).find("is a recording"), std::string::npos)
      << ReadFile(folder_.File("status.txt"));
  EXPECT_EQ(ReadFile(last_piece_), before);
}

}  // namespace
}  // namespace dvr::test
