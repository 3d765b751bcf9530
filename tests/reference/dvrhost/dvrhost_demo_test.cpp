// dvrhost demo run as a user runs it, its JSON summary checked step by step
// and its snapshots read back as PNG pictures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reference/devsim/json_text.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

// Picture sizes expected of the two simulated devices, used for the live pictures as well as for
// the snapshot files.
constexpr int kRecorderWidth = 704;
constexpr int kRecorderHeight = 576;
constexpr int kCameraWidth = 352;
constexpr int kCameraHeight = 288;

// The steps the demo must finish.
constexpr const char* kRequiredSteps[] = {
    "folders",  "devices", "database",  "login",   "live",
    "snapshots", "configuration", "ptz", "ptz serial command", "record", "playback", "download",
    "relogin", "live after relogin", "snapshots-after-relogin", "logs"};

// The demo runs once (it takes some tens of seconds); each check below reads its summary.
nlohmann::json demo_summary;

// Finds a step of the summary by name; the first match wins. A step that is absent gives an empty
// object, so value() with a default works on the result without a check. The reference points into
// demo_summary and is good only until that is assigned again.
const nlohmann::json& Step(const std::string& name) {
  static const nlohmann::json kMissing = nlohmann::json::object();
  for (const nlohmann::json& step : demo_summary["steps"]) {
    if (step["step"] == name) return step;
  }
  return kMissing;
}

void CheckEveryRequiredStepIsDone() {
  for (const char* name : kRequiredSteps) {
    // The default "missing" tells a step that never appeared from one that ended with another
    // status.
    EXPECT_EQ(Step(name).value("status", std::string("missing")), "done") << name << ": " << Step(name).dump();
  }
}

// The recorder's recording came in piece by piece, with a percent that rose
// to 100, into a group whose pieces are all there and play.
void CheckTheDownloadFinishedWithEveryPiece() {
  const nlohmann::json& download = Step("download");
  ASSERT_EQ(download.value("status", std::string("missing")), "done") << download.dump();
  const std::vector<int> percents = download["percents"].get<std::vector<int>>();
  // At least two reports are needed to show progress; the check also keeps back() below from being
  // called on an empty list.
  ASSERT_GE(percents.size(), 2u) << download.dump();
  // Equal neighbours are allowed: 40, 40, 100 passes, 60, 40, 100 does not.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << download["percents"].dump();
  EXPECT_EQ(percents.back(), 100);
  const std::vector<std::string> pieces = download["pieces"].get<std::vector<std::string>>();
  ASSERT_GE(pieces.size(), 2u) << "the simulated recordings come in more than one piece";
  EXPECT_EQ(download.value("group_pieces", 0), static_cast<int>(pieces.size()));
  EXPECT_TRUE(std::filesystem::is_regular_file(download["group_file"].get<std::string>()));
  uintmax_t bytes = 0;
  for (const std::string& piece : pieces) {
    // Each piece is a pair of files with the same stem, so two pieces mean four files. Their sizes
    // add up to the byte count the demo reports.
    for (const char* extension : {".kmx", ".idx"}) {
      const std::filesystem::path file = std::filesystem::path(piece).replace_extension(extension);
      ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
      bytes += std::filesystem::file_size(file);
    }
  }
  EXPECT_EQ(download.value("bytes", uintmax_t{0}), bytes);
  EXPECT_GT(download.value("played_pictures", 0), 0);
}

void CheckPicturesFromBothDevicesAndAfterTheRelogin() {
  const nlohmann::json& live = Step("live");
  // An absent count reads as 0 and fails, so no separate check for the field is needed.
  EXPECT_GT(live.value("recorder_pictures", 0), 100);
  EXPECT_GT(live.value("camera_pictures", 0), 100);
  EXPECT_EQ(live["recorder"]["width"], kRecorderWidth);
  EXPECT_EQ(live["camera"]["width"], kCameraWidth);
  EXPECT_FALSE(live["recorder"]["overlay_text_1"].get<std::string>().empty()) << "the recorder's date and time";
  const nlohmann::json& relogin = Step("relogin");
  // The connection must have broken at least once before the new login counts as one;
  // pictures_again then shows that the stream came back.
  EXPECT_GE(relogin.value("breaks", 0), 1);
  EXPECT_GE(relogin.value("relogins", 0), 1);
  EXPECT_TRUE(relogin.value("pictures_again", false));
}

void CheckTheRecordingPlayedWithEveryTransportStep() {
  const nlohmann::json& record = Step("record");
  EXPECT_FALSE(record["files"].empty());
  const nlohmann::json& playback = Step("playback");
  EXPECT_GT(playback.value("pictures", 0), 0);
  // A flag that is missing from the step counts as false, so each transport state has to be
  // reported explicitly.
  for (const char* flag : {"paused", "fast_forward", "reached_end", "rewinding", "reached_begin"}) {
    EXPECT_TRUE(playback.value(flag, false)) << flag;
  }
  EXPECT_TRUE(playback["range"].value("within", false)) << playback["range"].dump();
}

void CheckLogsHoldTheLoginsAndTheRecordings() {
  const nlohmann::json& logs = Step("logs");
  EXPECT_GE(logs.value("logins", 0), 2);
  EXPECT_GT(logs.value("record_log_rows", 0), 0);
  EXPECT_GE(demo_summary["logs"]["log"].size(), 2u);
}

void CheckSnapshotsArePngPicturesOfTheDevicesSizes() {
  const nlohmann::json& snapshots = Step("snapshots");
  ASSERT_EQ(snapshots["files"].size(), 2u);
  // The order follows the files of the snapshots step: the recorder's picture first, then the
  // camera's.
  const int widths[] = {kRecorderWidth, kCameraWidth};
  const int heights[] = {kRecorderHeight, kCameraHeight};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string path = snapshots["files"][i]["path"];
    // On a failed read cairo returns a surface in an error state, not null, so the calls below and
    // the destroy are valid either way.
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS) << path;
    EXPECT_EQ(cairo_image_surface_get_width(picture), widths[i]) << path;
    EXPECT_EQ(cairo_image_surface_get_height(picture), heights[i]) << path;
    cairo_surface_destroy(picture);
  }
  for (const nlohmann::json& path : demo_summary["snapshots"]) {
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.get<std::string>().c_str());
    EXPECT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS) << path;
    cairo_surface_destroy(picture);
  }
}

// Runs the demo once and fills demo_summary, which the check functions read, so they must come
// after it. An ASSERT inside one of them ends only that function, and the remaining groups are
// still checked.
TEST(DvrhostDemo, RunsEveryStepAndWritesRealSnapshots) {
  TemporaryFolder work;
  // Status messages go to a file of their own, which leaves only the JSON in the output that is
  // parsed next.
  const CommandOutput run =
      RunCommand(ShellQuote(DVR_TEST_DVRHOST) + " --json demo --seconds 10 --work-folder " +
                 ShellQuote(work.File("run")) + " 2>" + ShellQuote(work.File("status.txt")));
  demo_summary = ParseJsonOrDiscarded(run.output);
  // Without a summary object the checks below would have nothing to read, so the test ends here
  // and shows the output and the status messages.
  ASSERT_TRUE(demo_summary.is_object()) << run.output << ReadFile(work.File("status.txt"));
  // The exit code follows the summary: no crash, no sanitizer report.
  EXPECT_EQ(run.exit_status, demo_summary["result"] == "done" ? 0 : 1) << ReadFile(work.File("status.txt"));
  {
    // The trace lasts until the end of its block, so each failure is labelled with its own group
    // only.
    SCOPED_TRACE("steps");
    CheckEveryRequiredStepIsDone();
  }
  {
    SCOPED_TRACE("pictures");
    CheckPicturesFromBothDevicesAndAfterTheRelogin();
  }
  {
    SCOPED_TRACE("playback");
    CheckTheRecordingPlayedWithEveryTransportStep();
  }
  {
    SCOPED_TRACE("download");
    CheckTheDownloadFinishedWithEveryPiece();
  }
  {
    SCOPED_TRACE("logs");
    CheckLogsHoldTheLoginsAndTheRecordings();
  }
  {
    SCOPED_TRACE("snapshots");
    CheckSnapshotsArePngPicturesOfTheDevicesSizes();
  }
}

}  // namespace
}  // namespace dvr::test
