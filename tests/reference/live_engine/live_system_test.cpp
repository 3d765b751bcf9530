// The live side end to end, as a host runs it: libStreamdesk.so loaded with
// dlopen, the reference live engine, the test companion library and
// libKeepbook.so with a database made in a temporary folder, logged in to a
// simulated recorder and camera on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "keepbook.h"
#include "live_records.h"
#include "reference/devsim/simulator.h"
#include "reference/live_engine/reference_live_engine.h"
#include "streamdesk.h"
#include "tests/database/fixture/database_fixture.h"
#include "tests/database/system/keepbook_host.h"
#include "tests/live/system/streamdesk_host.h"
#include "tests/reference/live_engine/server_process.h"
#include "tests/reference/live_engine/observed_engine.h"
#include "tests/support/default_wait.h"
#include "tests/support/frame_sink.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_host_window.h"

namespace dvr::test {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kWait = kDefaultWait;
// Well inside the minute a refused first relogin attempt puts off the next.
constexpr milliseconds kReloginWait = kDefaultWait;
constexpr unsigned short kFullVolume = 0xFFFF;
constexpr char kLogStatement[] = "SELECT * FROM log ORDER BY ID";
constexpr int kFrameRate = 25;
constexpr int kRecorderWidth = 704;
constexpr int kRecorderHeight = 576;
constexpr int kCameraWidth = 352;
constexpr int kCameraHeight = 288;

// Requests for path that the device answered with 200.
int AnsweredRequests(const devsim::SimulatedDevice& device, const std::string& path) {
  int count = 0;
  for (const nlohmann::json& entry : nlohmann::json::parse(device.LogJson())) {
    if (entry.value("uri", "") == path && entry.value("status", 0) == 200) ++count;
  }
  return count;
}

// 2026-12-18 12:00:00 UTC: the same calendar day in every time zone from -11 to +11 hours.
std::chrono::system_clock::time_point DeviceNoon() {
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 18;
  noon.tm_hour = 12;
  return std::chrono::system_clock::from_time_t(timegm(&noon));
}

devsim::DeviceOptions Options(int width, int height, devsim::AuthScheme auth = devsim::AuthScheme::Basic) {
  devsim::DeviceOptions options;
  options.width = width;
  options.height = height;
  options.frame_rate = kFrameRate;
  options.auth = auth;
  return options;
}

// Requests whose text (path and query) contains part that the device
// answered with 200 (not the challenges before them).
int RequestsContaining(const devsim::SimulatedDevice& device, const std::string& part) {
  int count = 0;
  for (const nlohmann::json& entry : nlohmann::json::parse(device.LogJson())) {
    if (entry.value("uri", "").find(part) != std::string::npos && entry.value("status", 0) == 200) ++count;
  }
  return count;
}

constexpr char kClockSet[] = "Time.cgi?action=set";
constexpr char kSoundStream[] = "/kmx/audio";

class LiveSystemTest : public testing::Test {
 protected:
  LiveSystemTest() = default;
  explicit LiveSystemTest(const ReferenceLiveEngineSettings& settings) : settings_(settings) {}

  void SetUp() override {
    ASSERT_TRUE(streamdesk_.ok()) << streamdesk_.error();
    ASSERT_TRUE(keepbook_.ok()) << keepbook_.error();
    ASSERT_NE(keepbook_module_.handle(), nullptr) << keepbook_module_.error();
    ASSERT_NE(reference_engine_, nullptr);
    MakeDatabase(folder_.File("DvrData.mdb"));
    keepbook_->DBDllInitial((folder_.path() + "/").c_str(), folder_.File("DvrData.mdb").c_str());
    ASSERT_EQ(streamdesk_->LiveDllInitial(keepbook_module_.handle(), capturist_.handle(), observed_.engine()), 1);
    live_ = true;
  }

  void TearDown() override {
    if (live_) {
      for (int slot = 1; slot <= 16; ++slot) streamdesk_->Logout(static_cast<unsigned char>(slot));
      streamdesk_->LiveDllClose();
    }
    keepbook_->DBDllClose();
  }

  static ReferenceLiveEngineSettings EngineSettings() {
    ReferenceLiveEngineSettings settings;
    ReferenceLiveEngineDefaults(&settings);
    settings.connect_timeout_ms = 1000;
    settings.stall_time_ms = 1500;
    return settings;
  }

  static LoginParams ParamsFor(const devsim::SimulatedDevice& device) {
    LoginParams params{};
    std::strcpy(params.address, device.address().c_str());
    params.port = device.port();
    std::strcpy(params.user_name, "admin");
    std::strcpy(params.password, "admin");
    return params;
  }

  // Logs the device in with sound_on and starts its pictures into sink.
  int LoginAndRun(const devsim::SimulatedDevice& device, FrameSink& sink, int sound_on = 0) {
    LoginParams params = ParamsFor(device);
    const int slot = streamdesk_->Login(0, window_.handle(), &params, &sound_on, kFullVolume);
    if (slot < 1) return slot;
    const DvrFrameCallbackPair pair = sink.pair();
    streamdesk_->StartRun(static_cast<unsigned char>(slot), &pair, nullptr);
    return slot;
  }

  std::vector<std::string> LogEvents() const {
    const auto events = QueryTexts(keepbook_.exports(), kLogStatement, "Event");
    return events ? *events : std::vector<std::string>{};
  }

  devsim::Simulator simulator_;
  TemporaryFolder folder_;
  StreamdeskHost streamdesk_;
  KeepbookHost keepbook_{KeepbookLibraryPath()};
  LoadedModule keepbook_module_{KeepbookLibraryPath()};
  TestCapturistClient capturist_;
  // Cuts the device's connections and waits for the break and the relogin
  // (counted from the nth of each) and for pictures after it.
  void CutAndRelogin(devsim::SimulatedDevice& device, FrameSink& sink, int nth) {
    ASSERT_TRUE(device.InterruptNetwork());
    ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 1, kWait, nth));
    ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_RELOGIN_DONE, 1, kReloginWait, nth));
    ASSERT_TRUE(sink.WaitForCount(sink.Count() + 5, kWait)) << "pictures after the relogin";
  }

  // Waits until the engine has handed the library count more sound blocks.
  bool WaitForSoundBlocks(int count) {
    const int target = observed_.SoundBlocks() + count;
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (observed_.SoundBlocks() < target) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
  }

  const ReferenceLiveEngineSettings settings_ = EngineSettings();
  LiveEngine* reference_engine_ = ReferenceLiveEngineCreate(&settings_);
  ObservedEngine observed_{reference_engine_};
  TestHostWindow window_;
  // The image callbacks of the first and second connection; they outlive every connection.
  FrameSink first_frames_;
  FrameSink second_frames_;
  bool live_ = false;

 public:
  ~LiveSystemTest() override { ReferenceLiveEngineDestroy(reference_engine_); }
};

TEST_F(LiveSystemTest, RecorderAndCameraPicturesKeepArrivingWithSizeAndOverlays) {
  devsim::SimulatedDevice& recorder = simulator_.AddRecorder(Options(kRecorderWidth, kRecorderHeight));
  devsim::SimulatedDevice& camera =
      simulator_.AddCamera(Options(kCameraWidth, kCameraHeight, devsim::AuthScheme::Digest));
  recorder.SetClock(DeviceNoon());
  ASSERT_EQ(LoginAndRun(recorder, first_frames_), 1);
  ASSERT_EQ(LoginAndRun(camera, second_frames_), 2);

  ASSERT_TRUE(first_frames_.WaitForCount(1, kWait));
  ASSERT_TRUE(second_frames_.WaitForCount(1, kWait));
  // Two seconds of each stream keep coming (the rate itself is measured by
  // bench/live_engine, not here).
  EXPECT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + 2 * kFrameRate, kWait));
  EXPECT_TRUE(second_frames_.WaitForCount(second_frames_.Count() + 2 * kFrameRate, kWait));

  const ReceivedFrame from_recorder = first_frames_.Last();
  EXPECT_EQ(from_recorder.name, "Live1");
  EXPECT_EQ(from_recorder.record.width, kRecorderWidth);
  EXPECT_EQ(from_recorder.record.height, kRecorderHeight);
  EXPECT_EQ(std::string(from_recorder.record.overlay_text_1).rfind("2026/Dec/18 ", 0), 0u)
      << "the recorder's clock as its pictures carry it: " << from_recorder.record.overlay_text_1;
  // The titles the library read from the recorder at login (through the engine's HttpGet).
  std::string titles;
  for (int channel = 1; channel <= devsim::kRecorderChannels; ++channel) {
    titles += recorder.Value("DVR.Camera.CH" + std::to_string(channel) + ".Title").value_or("") + "\r";
  }
  const bool titles_shown = recorder.Value("DVR.Display.Title") == "ON";
  EXPECT_EQ(std::string(from_recorder.record.overlay_text_2), titles_shown ? titles : "");
  const ReceivedFrame from_camera = second_frames_.Last();
  EXPECT_EQ(from_camera.name, "Live2");
  EXPECT_EQ(from_camera.record.width, kCameraWidth);
  EXPECT_EQ(from_camera.record.height, kCameraHeight);
  EXPECT_STREQ(from_camera.record.overlay_text_2, "CH1");
  // The camera's title as the library read it at login goes into the first text.
  const LoginParams* camera_params = streamdesk_->GetLoginParams(2);
  ASSERT_NE(camera_params, nullptr);
  const std::string title_read = camera_params->title_switch != 0 ? camera_params->camera_title : "";
  EXPECT_EQ(std::string(from_camera.record.overlay_text_1), title_read);
  if (!title_read.empty()) {
    EXPECT_EQ(title_read, camera.Value("Camera.System.Title").value_or(""));
  }

  const std::vector<std::string> events = LogEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"Login", "Login"}));
}

TEST_F(LiveSystemTest, CompressedFramesReachTheCompanion) {
  devsim::SimulatedDevice& camera = simulator_.AddCamera(Options(kCameraWidth, kCameraHeight));
  ASSERT_EQ(LoginAndRun(camera, first_frames_), 1);
  ASSERT_TRUE(first_frames_.WaitForCount(5, kWait));
  ASSERT_GT(capturist_.BitsCount(1), 0);
  const TestCapturistBits last = capturist_.LastBits(1);
  ASSERT_EQ(last.slot, 1);
  BitsHeader header;
  std::memcpy(&header, last.header, sizeof header);
  BitsExtra extra;
  std::memcpy(&extra, last.extra, sizeof extra);
  if (header.kind == 3) {
    EXPECT_EQ(header.value_32, 0) << "a block of sound";
  } else {
    EXPECT_EQ(header.kind, 1);
    EXPECT_EQ(header.value_32, kCameraWidth);
    EXPECT_EQ(header.value_34, kCameraHeight);
    EXPECT_GT(header.value_4, 100u);
  }
  EXPECT_EQ(extra.byte_16, 1) << "MJPEG";
  EXPECT_EQ(extra.byte_20, 1) << "the camera's channel";
  EXPECT_NE(extra.frame_time.wYear, 0) << "the device clock came with the frame";
}

TEST_F(LiveSystemTest, SoundReachesTheAudioPlayer) {
  devsim::SimulatedDevice& camera = simulator_.AddCamera({});
  ASSERT_EQ(LoginAndRun(camera, first_frames_, 1), 1);
  EXPECT_EQ(streamdesk_->bHasAudio(1), 1);
  ASSERT_TRUE(first_frames_.WaitForCount(1, kWait));
  const auto until = std::chrono::steady_clock::now() + kWait;
  while (observed_.SoundBlocksQueued() < 3 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_GE(observed_.SoundBlocksQueued(), 3) << observed_.SoundBlocks() << " blocks handed over";

  streamdesk_->SwitchAudio(1, 0, 0);
  const int queued = observed_.SoundBlocksQueued();
  const int pictures = first_frames_.Count();
  ASSERT_TRUE(first_frames_.WaitForCount(pictures + 10, kWait));
  EXPECT_LE(observed_.SoundBlocksQueued(), queued + 1) << "sound off: the engine stops its sound";
}

TEST_F(LiveSystemTest, ANetworkBreakIsReportedAndTheReloginBringsPicturesBack) {
  devsim::SimulatedDevice& recorder = simulator_.AddRecorder({});
  ASSERT_EQ(LoginAndRun(recorder, first_frames_), 1);
  ASSERT_TRUE(first_frames_.WaitForCount(3, kWait));

  // The device is back by the time the break reaches the library, so the
  // relogin's first attempt, made at once, finds it (a failed first attempt
  // is followed by the next only a minute later).
  std::atomic<bool> restored{false};
  observed_.BeforeCallError([&] { restored = recorder.RestoreNetwork(); });
  recorder.StopNetwork();
  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 1, kWait));
  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_RELOGIN_DONE, 1, kReloginWait));
  EXPECT_TRUE(restored.load());
  EXPECT_EQ(window_.Count(STREAMDESK_MSG_CONNECTION_BROKEN), 1) << "one break, reported once";
  const int pictures = first_frames_.Count();
  EXPECT_TRUE(first_frames_.WaitForCount(pictures + 5, kWait)) << "pictures again after the relogin";
  EXPECT_EQ(LogEvents(), (std::vector<std::string>{"Login", "Logout", "Login"}));
}

// A cut that is over before the library reacts, with nothing holding the
// break back: the relogin's first attempt, made at once, reaches the device
// every time. A refused first attempt would put the next one a minute off,
// far past the wait.
TEST_F(LiveSystemTest, ACutDeviceIsLoggedInAgainByTheFirstAttemptCutAfterCut) {
  constexpr int kCuts = 4;
  devsim::SimulatedDevice& recorder = simulator_.AddRecorder({});
  ASSERT_EQ(LoginAndRun(recorder, first_frames_, 1), 1);  // with sound: its stream is cut too
  for (int cut = 1; cut <= kCuts; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    ASSERT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + 3, kWait));
    const int device_reads = AnsweredRequests(recorder, "/kmx/device");
    ASSERT_TRUE(recorder.InterruptNetwork());
    ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 1, kWait, cut));
    ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_RELOGIN_DONE, 1, kReloginWait, cut));
    EXPECT_EQ(AnsweredRequests(recorder, "/kmx/device"), device_reads + 1) << "one attempt, answered";
  }
  EXPECT_EQ(window_.Count(STREAMDESK_MSG_CONNECTION_BROKEN), kCuts) << "each cut reported once";
  const int pictures = first_frames_.Count();
  EXPECT_TRUE(first_frames_.WaitForCount(pictures + 5, kWait)) << "pictures again after the last relogin";
}

// Every frame of the simulator carries its clock, sound included (the time of
// the picture it goes with), so the library never sets it: not at a login,
// a relogin, a new login after a logout, nor when sound goes off and on.
TEST_F(LiveSystemTest, TheClockOfADeviceWhoseFramesCarryItIsNeverSet) {
  devsim::SimulatedDevice& camera = simulator_.AddCamera({});
  devsim::SimulatedDevice& recorder = simulator_.AddRecorder({});
  ASSERT_EQ(LoginAndRun(camera, first_frames_, 1), 1);
  ASSERT_EQ(LoginAndRun(recorder, second_frames_, 0), 2);
  ASSERT_TRUE(first_frames_.WaitForCount(3, kWait));
  ASSERT_TRUE(second_frames_.WaitForCount(3, kWait));
  ASSERT_TRUE(WaitForSoundBlocks(4)) << "sound reaches the library";

  streamdesk_->SwitchAudio(1, 0, 0);
  ASSERT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + 5, kWait));
  streamdesk_->SwitchAudio(1, 1, 0);
  ASSERT_TRUE(WaitForSoundBlocks(4)) << "sound back on";

  CutAndRelogin(camera, first_frames_, 1);
  ASSERT_TRUE(WaitForSoundBlocks(4)) << "sound after the relogin";
  streamdesk_->Logout(1);
  ASSERT_EQ(LoginAndRun(camera, first_frames_, 1), 1);
  ASSERT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + 5, kWait));
  ASSERT_TRUE(WaitForSoundBlocks(4)) << "sound after a new login";

  EXPECT_EQ(RequestsContaining(camera, kClockSet), 0);
  EXPECT_EQ(RequestsContaining(recorder, kClockSet), 0);
}

struct DisplayModeCase {
  const char* name;
  int sound_on;
};

class DisplayModeAcrossReloginsTest : public LiveSystemTest, public testing::WithParamInterface<DisplayModeCase> {};

// The library sends a connection's display mode once; after a relogin the
// engine must start in it again: sound only where the library has it on.
TEST_P(DisplayModeAcrossReloginsTest, TheEngineKeepsTheModeTheLibrarySet) {
  constexpr int kCuts = 2;
  const bool sound = GetParam().sound_on != 0;
  devsim::SimulatedDevice& camera = simulator_.AddCamera({});
  ASSERT_EQ(LoginAndRun(camera, first_frames_, GetParam().sound_on), 1);
  ASSERT_TRUE(first_frames_.WaitForCount(5, kWait));
  for (int cut = 1; cut <= kCuts; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    const int sound_streams = RequestsContaining(camera, kSoundStream);
    CutAndRelogin(camera, first_frames_, cut);
    EXPECT_EQ(RequestsContaining(camera, kSoundStream), sound_streams + (sound ? 1 : 0))
        << "the engine opens sound exactly when the library's mode has it";
    const int blocks = observed_.SoundBlocks();
    ASSERT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + 10, kWait));
    if (sound) {
      EXPECT_GT(observed_.SoundBlocks(), blocks);
    } else {
      EXPECT_EQ(observed_.SoundBlocks(), blocks) << "no sound the library did not ask for";
    }
  }
  // A mode set after the relogins holds across the next one too.
  streamdesk_->SwitchAudio(1, sound ? 0 : 1, 0);
  if (sound) {
    ASSERT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + 5, kWait));
  } else {
    ASSERT_TRUE(WaitForSoundBlocks(2)) << "sound switched on";
  }
  const int sound_streams = RequestsContaining(camera, kSoundStream);
  CutAndRelogin(camera, first_frames_, kCuts + 1);
  EXPECT_EQ(RequestsContaining(camera, kSoundStream), sound_streams + (sound ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(SoundAtLogin, DisplayModeAcrossReloginsTest,
                         testing::Values(DisplayModeCase{"video_only", 0}, DisplayModeCase{"with_sound", 1}),
                         [](const testing::TestParamInfo<DisplayModeCase>& info) { return std::string(info.param.name); });

// The simulator's pictures read through FFmpeg (a URL template), without the
// clock the device protocol carries.
constexpr char kPicturesWithoutClock[] = "http://{user}:{password}@{address}:{port}/kmx/video?channel={channel}";

class StreamWithoutClockTest : public LiveSystemTest {
 protected:
  StreamWithoutClockTest() : LiveSystemTest(Settings()) {}
  static ReferenceLiveEngineSettings Settings() {
    ReferenceLiveEngineSettings settings = EngineSettings();
    settings.video_url_template = kPicturesWithoutClock;
    return settings;
  }
};

// A device whose stream carries no clock has it set from this computer, once
// per login: the first frame after each login and relogin.
TEST_F(StreamWithoutClockTest, TheClockIsSetOncePerLogin) {
  devsim::SimulatedDevice& camera = simulator_.AddCamera({});
  ASSERT_EQ(LoginAndRun(camera, first_frames_, 0), 1);
  ASSERT_TRUE(first_frames_.WaitForCount(10, kWait));
  EXPECT_EQ(RequestsContaining(camera, kClockSet), 1);
  CutAndRelogin(camera, first_frames_, 1);
  EXPECT_EQ(RequestsContaining(camera, kClockSet), 2);
}

// An ordinary camera, ffmpeg's HTTP MJPEG server (one client at a time), as
// a generic stream camera: the library logs it in without a configuration
// read or a clock set (either would reach the stream's port and hold the
// pictures), its pictures and frames flow with this computer's clock, and
// when the server stops the library's relogin finds it again once it is back.
TEST_F(LiveSystemTest, AStreamCameraLogsInWithoutReadsAndRelogsInWhenItsServerIsBack) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  const auto serve = [port] {
    return std::make_unique<ServerProcess>(std::vector<std::string>{
        "ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-c:v",
        "mjpeg", "-f", "mpjpeg", "-listen", "1", "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg"});
  };
  std::unique_ptr<ServerProcess> server = serve();
  ASSERT_TRUE(WaitForListener(port, kWait));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
  ASSERT_EQ(ReferenceLiveEngineSetStreamCamera(reference_engine_, "127.0.0.1", port, url.c_str()), 1);
  LoginParams params{};
  std::strcpy(params.address, "127.0.0.1");
  params.port = port;
  std::strcpy(params.user_name, "admin");
  std::strcpy(params.password, "admin");
  int sound_on = 1;
  ASSERT_EQ(streamdesk_->Login(0, window_.handle(), &params, &sound_on, kFullVolume), 1);
  const DvrFrameCallbackPair pair = first_frames_.pair();
  streamdesk_->StartRun(1, &pair, nullptr);

  ASSERT_TRUE(first_frames_.WaitForCount(2 * kFrameRate, kWait));
  EXPECT_EQ(first_frames_.Last().record.width, 352);
  EXPECT_EQ(first_frames_.Last().record.height, 288);
  const LoginParams* logged_in = streamdesk_->GetLoginParams(1);
  ASSERT_NE(logged_in, nullptr);
  EXPECT_EQ(logged_in->device_type, REFERENCE_LIVE_ENGINE_STREAM_CAMERA_TYPE);
  EXPECT_EQ(streamdesk_->bHasAudio(1), 0);
  ASSERT_GT(capturist_.BitsCount(1), 0);
  BitsExtra extra;
  std::memcpy(&extra, capturist_.LastBits(1).extra, sizeof extra);
  EXPECT_NE(extra.frame_time.wYear, 0) << "this computer's clock came with the frame";

  // The server is started again on the engine's thread, before the library
  // hears of the break; only that thread touches `restarted`, which the
  // step owns (it outlives the test's locals should the test end early).
  auto restarted = std::make_shared<std::unique_ptr<ServerProcess>>();
  observed_.BeforeCallError([restarted, serve, port] {
    if (*restarted) return;
    *restarted = serve();
    WaitForListener(port, kWait);
  });
  server.reset();
  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 1, kWait));
  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_RELOGIN_DONE, 1, kReloginWait));
  EXPECT_TRUE(first_frames_.WaitForCount(first_frames_.Count() + kFrameRate, kWait)) << "pictures after the relogin";
  EXPECT_EQ(LogEvents(), (std::vector<std::string>{"Login", "Logout", "Login"}));
  streamdesk_->Logout(1);
  observed_.BeforeCallError(nullptr);
}

}  // namespace
}  // namespace dvr::test
