// dvrhost download run as a user runs it against a simulated recorder with
// recordings: the first recording listed arrives whole; a recording the
// device lacks and a device that refuses the login fail with their exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/json_text.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

// The two failures have different codes, so a caller can tell a refused login from a download that
// failed.
constexpr int kExitFailure = 1;
constexpr int kExitWrongPassword = 4;

class DvrhostDownload : public ::testing::Test {
 protected:
  static devsim::DeviceOptions RecorderOptions() {
    return {.width = 160, .height = 120, .frame_rate = 10, .recorded_seconds = 4};
  }

  // Runs the program through the shell against this test's recorder. Each run writes status.txt
  // from the start, so its text must be read before the next Download.
  CommandOutput Download(const std::string& arguments) {
    return RunCommand(ShellQuote(DVR_TEST_DVRHOST) + " --json download --address 127.0.0.1 --port " +
                      std::to_string(recorder_.port()) + " --folder " + ShellQuote(folder_.File("pieces")) + " " +
                      arguments + " 2>" + ShellQuote(folder_.File("status.txt")));
  }

  TemporaryFolder folder_;
  devsim::Simulator simulator_;
  // Refers to a device made by simulator_, so it must stay declared after it: members are
  // initialised in the order of their declaration.
  devsim::SimulatedDevice& recorder_ = simulator_.AddRecorder(RecorderOptions());
};

TEST_F(DvrhostDownload, TheFirstRecordingListedArrivesWithEveryPiece) {
  const CommandOutput run = Download("");
  ASSERT_EQ(run.exit_status, 0) << run.output << ReadFile(folder_.File("status.txt"));
  const nlohmann::json out = ParseJsonOrDiscarded(run.output);
  ASSERT_TRUE(out.is_object()) << run.output;
  EXPECT_EQ(out["recording"], "CH1");
  EXPECT_EQ(out["number"], 1);
  ASSERT_EQ(out["pieces"].size(), 2u) << out.dump();
  uintmax_t bytes = 0;
  for (const nlohmann::json& piece : out["pieces"]) {
    for (const char* extension : {".kmx", ".idx"}) {
      const fs::path file = fs::path(piece.get<std::string>()).replace_extension(extension);
      ASSERT_TRUE(fs::is_regular_file(file)) << file;
      bytes += fs::file_size(file);
    }
  }
  EXPECT_EQ(out["bytes"], bytes);
  EXPECT_TRUE(fs::is_regular_file(folder_.File("pieces/CH1.grp")));
  EXPECT_NE(ReadFile(folder_.File("status.txt")).find("100%"), std::string::npos) << "the progress bar ends at 100";
}

TEST_F(DvrhostDownload, FailuresEndWithTheirExitCodes) {
  // The login succeeds here and the recording is what is missing, hence the general failure code.
  EXPECT_EQ(Download("--disk 1 --number 9").exit_status, kExitFailure) << ReadFile(folder_.File("status.txt"));
  EXPECT_NE(ReadFile(folder_.File("status.txt")).find("does not have that recording"), std::string::npos)
      << ReadFile(folder_.File("status.txt"));
  // A failed download must not leave a file behind.
  EXPECT_FALSE(fs::exists(folder_.File("pieces/recording9.kmx")));
  EXPECT_EQ(Download("--password wrong").exit_status, kExitWrongPassword) << ReadFile(folder_.File("status.txt"));
}

}  // namespace
}  // namespace dvr::test
