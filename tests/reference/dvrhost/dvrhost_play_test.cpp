// dvrhost play as a user runs it: a recording longer than any time limit
// plays to its end, a downloaded group plays as its pieces in order, a file
// that is no recording fails at once with its name, a terminal sees the time
// played of the total, and the play position and the download land in the
// database's "playback" and "downloadlog" tables.
//
// The long recording is written by the companion's writer in milliseconds,
// a picture every five seconds over 150 s, and played at the fastest step
// (16 times): about ten seconds for 150 s of recording.
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/reference/dvrhost/dvrhost_run_fixture.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLongSeconds = 150;
constexpr int kPictureEvery = 5;

class DvrhostPlay : public DvrhostFixture {};

TEST_F(DvrhostPlay, ALongRecordingPlaysToItsEnd) {
  ASSERT_EQ(RunCommand(ShellQuote(DVR_TEST_SPARSE_RECORDING) + " " + ShellQuote(Work("long.kmx")) + " 2026 3 1 10 0 0 " +
                       std::to_string(kLongSeconds) + " " + std::to_string(kPictureEvery))
                .exit_status,
            0);
  const DvrhostRun run = Dvrhost("--json play --fast 4 long.kmx");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  const nlohmann::json out = run.Json();
  EXPECT_EQ(out["reached_end"], true) << run.out;
  EXPECT_EQ(out["seconds"], kLongSeconds) << run.out;
  EXPECT_EQ(out["first_picture_time"], "2026-03-01 10:00:00") << run.out;
  EXPECT_EQ(out["last_picture_time"], "2026-03-01 10:02:29") << run.out;
}

TEST_F(DvrhostPlay, ANonRecordingFailsAtOnceWithItsName) {
  WriteFile(Work("notes.kmx"), std::string(4096, 'x'));
  WriteFile(Work("notes.grp"), "x");
  for (const std::string& file : {std::string("notes.kmx"), std::string("notes.grp")}) {
    const auto started = std::chrono::steady_clock::now();
    const DvrhostRun run = Dvrhost("play " + file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exit_status, 1) << file;
    EXPECT_NE(run.errors.find(Work(file)), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(file.ends_with(".kmx") ? "is damaged or is no recording" : "is no group file"),
              std::string::npos)
        << run.errors;
    EXPECT_LT(seconds, 5.0) << file << " did not fail at once";
  }
}

// A download writes its "downloadlog" row; its group file plays as its
// pieces, on a terminal with the time played of the total, and the time
// reached is kept as the recorder's play position.
TEST_F(DvrhostPlay, ADownloadedGroupPlaysAsItsPiecesAndTheTablesKeepIt) {
  const DvrhostRun download = Dvrhost("--json download " + At(recorder_) + " --folder pieces --number 2");
  ASSERT_EQ(download.exit_status, 0) << download.errors;
  EXPECT_EQ(download.Json()["recording"], "CH2") << download.out;
  EXPECT_EQ(download.Json()["download_log"], true) << download.out;

  // script gives the command a terminal; its output file is the terminal's text.
  const std::string typescript = folder_.File("typescript.txt");
  const CommandOutput played = RunCommand(
      "cd " + ShellQuote(Work("")) + " && HOME=" + ShellQuote(folder_.File("home")) + " XDG_CONFIG_HOME=" +
      ShellQuote(folder_.File("config")) + " script -qec " +
      ShellQuote(ShellQuote(DVR_TEST_DVRHOST) + " --json play pieces/CH2.grp") + " " + ShellQuote(typescript));
  ASSERT_EQ(played.exit_status, 0) << played.output;
  const std::string terminal = ReadFile(typescript);
  // Between script's own first and last lines.
  const std::size_t brace = terminal.find('{');
  const std::size_t end = terminal.rfind('}');
  ASSERT_TRUE(brace != std::string::npos && end != std::string::npos) << terminal;
  const nlohmann::json out = ParseJsonOrDiscarded(terminal.substr(brace, end + 1 - brace));
  EXPECT_EQ(out["files"], 2) << terminal;
  EXPECT_EQ(out["reached_end"], true) << terminal;
  EXPECT_NE(terminal.find("play 0:00:04 of 0:00:04"), std::string::npos) << terminal;

  const DvrhostRun tables = Dvrhost("--json log downloadlog playback");
  ASSERT_EQ(tables.exit_status, 0) << tables.errors;
  const nlohmann::json rows = tables.Json();
  ASSERT_EQ(rows["downloadlog"].size(), 1u) << tables.out;
  EXPECT_EQ(rows["downloadlog"][0]["IP"], "127.0.0.1");
  EXPECT_EQ(rows["downloadlog"][0]["HostName"], "Recorder1");
  EXPECT_EQ(rows["downloadlog"][0]["FileUrl"], Work("pieces/CH2.kmx"));
  ASSERT_EQ(rows["playback"].size(), 1u) << tables.out;
  EXPECT_EQ(rows["playback"][0]["devname"], "127.0.0.1");
  EXPECT_EQ(rows["playback"][0]["playpos"], out["last_picture_time"]);
}

}  // namespace
}  // namespace dvr::test
