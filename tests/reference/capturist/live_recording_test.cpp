// A simulated camera recorded as a host records it: libStreamdesk.so loaded
// with dlopen, the reference live engine, and the reference libCapturist.so
// receiving the camera's compressed frames. The files it leaves are read back
// with the shared readers and ffprobe.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/recording_files.h"
#include "common/system_time.h"
#include "reference/capturist/kmx_format.h"
#include "reference/devsim/simulator.h"
#include "reference/live_engine/reference_live_engine.h"
#include "streamdesk.h"
#include "tests/live/system/streamdesk_host.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/command_output.h"
#include "tests/support/frame_sink.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host_window.h"

namespace dvr::test {
namespace {

// Records a simulated camera through the live host and the recorder module, then checks the files
// left on disk. The recorder is set up first because its handle goes to the host together with the
// engine. Login yields the slot number that the streaming and recording calls share, and the
// picture sink measures progress. Files are read only after recording has stopped and the host and
// engine are down. They are then checked three ways: header against the set clock, index against
// frames, and frame payloads against ffprobe.
constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kFrameRate = 25;
constexpr int kRecordedSeconds = 3;

TEST(LiveRecordingTest, ASimulatedCameraIsRecordedIntoFilesTheSharedReadersAccept) {
  devsim::Simulator simulator;
  devsim::DeviceOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.frame_rate = kFrameRate;
  devsim::SimulatedDevice& camera = simulator.AddCamera(options);
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 18;
  noon.tm_hour = 12;
  camera.SetClock(std::chrono::system_clock::from_time_t(timegm(&noon)));

  TemporaryFolder folder;
  CapturistModule capturist;
  CapturistSettings settings{};
  settings.folder = folder.path().c_str();
  ASSERT_EQ(capturist.setup(&settings), 1);

  StreamdeskHost streamdesk;
  ASSERT_TRUE(streamdesk.ok()) << streamdesk.error();
  ReferenceLiveEngineSettings engine_settings;
  ReferenceLiveEngineDefaults(&engine_settings);
  LiveEngine* engine = ReferenceLiveEngineCreate(&engine_settings);
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(streamdesk->LiveDllInitial(nullptr, capturist.handle(), engine), 1);
  TestHostWindow window;
  FrameSink pictures;
  LoginParams params{};
  std::strcpy(params.address, camera.address().c_str());
  params.port = camera.port();
  std::strcpy(params.user_name, "admin");
  std::strcpy(params.password, "admin");
  int sound_on = 0;
  const int slot = streamdesk->Login(0, window.handle(), &params, &sound_on, 0xFFFF);
  ASSERT_EQ(slot, 1);
  const DvrFrameCallbackPair pair = pictures.pair();
  streamdesk->StartRun(static_cast<unsigned char>(slot), &pair, nullptr);
  ASSERT_TRUE(pictures.WaitForCount(1));

  ASSERT_EQ(capturist.start(slot, 1), 1);
  const int before = pictures.Count();
  // The pictures come at the camera's pace only while the machine keeps up
  // with it: the wait is for their number, not for a time.
  EXPECT_TRUE(pictures.WaitForCount(before + kRecordedSeconds * kFrameRate));
  char name[CAPTURIST_FILE_NAME_BUFFER];
  ASSERT_EQ(capturist.get_file_name(slot, name), 1);
  ASSERT_EQ(capturist.stop(slot), 1);
  streamdesk->Logout(static_cast<unsigned char>(slot));
  streamdesk->LiveDllClose();
  ReferenceLiveEngineDestroy(engine);

  const std::vector<std::string> recordings = FilesWithExtension(folder.path(), ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0], name);
  RecordingHeader header;
  ASSERT_TRUE(ReadRecordingHeader(recordings[0].c_str(), &header));
  EXPECT_EQ(header.start_time.wYear, 2026);
  EXPECT_EQ(header.start_time.wMonth, 12);
  EXPECT_EQ(header.start_time.wDay, 18);
  EXPECT_EQ(header.stream_type, kmx::kStreamMjpeg);
  EXPECT_GE(header.Length(), static_cast<uint32_t>(kRecordedSeconds - 1));

  char index_path[kPathBuffer];
  MakeIndexPath(recordings[0].c_str(), index_path);
  IndexFileReader index;
  ASSERT_TRUE(index.Open(index_path));
  std::vector<IndexEntry> entries;
  IndexEntry entry;
  while (index.Next(&entry)) entries.push_back(entry);
  ASSERT_EQ(entries.size(), header.Length());
  const std::vector<ScannedFrame> frames = ScanFrames(recordings[0]);
  ASSERT_GE(frames.size(), static_cast<std::size_t>((kRecordedSeconds - 1) * kFrameRate));
  std::size_t frame = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(kmx::MillisecondsOf(entries[i].time) - kmx::MillisecondsOf(entries[i - 1].time), 1000);
    }
    while (frame < frames.size() && frames[frame].frame.offset < static_cast<uint64_t>(entries[i].position)) ++frame;
    ASSERT_LT(frame, frames.size());
    EXPECT_EQ(frames[frame].frame.offset, static_cast<uint64_t>(entries[i].position));
    EXPECT_EQ(CompareSystemTimes(frames[frame].frame.info.time, entries[i].time), 0);
  }
  for (const ScannedFrame& scanned : frames) {
    EXPECT_EQ(scanned.frame.info.kind, kmx::kKeyPicture);
    EXPECT_EQ(scanned.frame.info.coding, kmx::kCodingMjpeg);
    EXPECT_EQ(scanned.frame.info.width, kWidth);
    EXPECT_EQ(scanned.frame.info.height, kHeight);
  }

  const std::string stream = folder.File("pictures.mjpeg");
  {
    std::ofstream out(stream, std::ios::binary);
    for (const ScannedFrame& scanned : frames) {
      out.write(reinterpret_cast<const char*>(scanned.payload.data()), static_cast<std::streamsize>(scanned.payload.size()));
    }
  }
  const std::string report = folder.File("probe.txt");
  ASSERT_EQ(RunCommand("ffprobe -v error -f mjpeg -count_frames -select_streams v:0 -show_entries "
                       "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
                       stream + "' > '" + report + "'")
                .exit_status,
            0);
  EXPECT_EQ(ReadFile(report), "width=352\nheight=288\nnb_read_frames=" + std::to_string(frames.size()) + "\n");
}

}  // namespace
}  // namespace dvr::test
