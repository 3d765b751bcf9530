// dvrhost live and record as a user scripts them: paths relative to the
// folder the command was started in, status lines that read on a terminal
// and arrive line by line in a pipe, and a watch without end stopped by Ctrl-C.
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/reference/dvrhost/dvrhost_run_fixture.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

class DvrhostLive : public DvrhostFixture {};

TEST_F(DvrhostLive, RelativePathsAreTakenFromTheStartingFolder) {
  // The address and port apart, as every version of dvrhost takes them.
  const std::string at = "--address 127.0.0.1 --port " + std::to_string(recorder_.port());
  const DvrhostRun live = Dvrhost("live " + at + " --seconds 1 --snapshot rec.png");
  ASSERT_EQ(live.exit_status, 0) << live.errors;
  EXPECT_TRUE(fs::is_regular_file(Work("rec.png"))) << live.out;
  EXPECT_FALSE(fs::exists(folder_.File("home/.local/share/dvrhost/rec.png")));

  const DvrhostRun record = Dvrhost("--json record " + at + " --seconds 1 --folder rec1");
  ASSERT_EQ(record.exit_status, 0) << record.errors;
  const nlohmann::json files = record.Json()["files"];
  ASSERT_FALSE(files.empty()) << record.out;
  const fs::path recorded = files[0].get<std::string>();
  EXPECT_EQ(recorded.parent_path(), fs::path(Work("rec1")));

  const DvrhostRun play = Dvrhost("--json play --fast 4 rec1/" + recorded.filename().string());
  ASSERT_EQ(play.exit_status, 0) << play.errors;
  EXPECT_EQ(play.Json()["reached_end"], true) << play.out;
}

TEST_F(DvrhostLive, StatusLinesShowTheTitlesOnOneLine) {
  const DvrhostRun run = Dvrhost("live " + At(recorder_) + " --seconds 2");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  std::istringstream lines(run.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    EXPECT_TRUE(line.starts_with("Live1")) << line;
    EXPECT_NE(line.find("127.0.0.1:" + std::to_string(recorder_.port())), std::string::npos) << line;
    EXPECT_NE(line.find("CAMERA1 | CAMERA2 | CAMERA3 | CAMERA4"), std::string::npos) << line;
  }
  EXPECT_EQ(count, 2) << run.out;
}

// --seconds 0 watches until Ctrl-C; each status line reaches the file while
// the watch goes on, and Ctrl-C ends it as its end would, with exit 0.
TEST_F(DvrhostLive, WatchWithoutEndStopsAtCtrlC) {
  const std::string out = folder_.File("status.txt");
  const std::string script =
      ShellQuote(DVR_TEST_DVRHOST) + " live " + At(recorder_) + " --seconds 0 >" + ShellQuote(out) + " & p=$!; " +
      "for i in $(seq 200); do [ -s " + ShellQuote(out) + " ] && break; sleep 0.05; done; " +
      "running=no; kill -0 $p && running=yes; kill -INT $p; wait $p; echo \"$running $?\"";
  const CommandOutput run = RunCommand("cd " + ShellQuote(Work("")) + " && HOME=" + ShellQuote(folder_.File("home")) +
                                       " XDG_CONFIG_HOME=" + ShellQuote(folder_.File("config")) + " sh -c " +
                                       ShellQuote(script) + " 2>/dev/null");
  EXPECT_EQ(run.output, "yes 0\n") << "a status line while it ran, then exit 0 at Ctrl-C";
  EXPECT_TRUE(ReadFile(out).starts_with("Live1")) << ReadFile(out);
}

}  // namespace
}  // namespace dvr::test
