// The engine against stream servers that we did not write: the ffmpeg
// program serving HTTP MJPEG and GStreamer's RTSP server serving JPEG and
// H.264 over RTP. The engine reads them as generic stream cameras (and
// through its URL template setting), as it reads a real camera.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tests/reference/live_engine/server_process.h"
#include "tests/reference/live_engine/engine_fixture.h"
#include "tests/reference/live_engine/scripted_http_server.h"

namespace dvr::test {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kServerStart{10000};
constexpr milliseconds kPictureWait{10000};
constexpr char kDebianPython[] = "/usr/bin/python3";
constexpr int kPlainCameraType = 24;

// Also false when the inspecting program cannot be started, so a machine without GStreamer skips
// its cases just as one without the element does.
bool GStreamerHas(const std::string& element) {
  ServerProcess inspect({"gst-inspect-1.0", "--exists", element});
  // Polls until the program ends, because the exit code tells something only then; 0 means that
  // the element exists.
  if (!inspect.started()) return false;
  while (inspect.running()) std::this_thread::sleep_for(milliseconds(10));
  return inspect.exit_code() == 0;
}

class ForeignSourceTest : public EngineTest {
 protected:
  // A plain camera (no device protocol) read through the template.
  void MakeTemplatedEngine(const std::string& url_template, const char* options = nullptr) {
    // The settings take a bare pointer to the text, so it is kept in the fixture and not in a
    // local that ends with this method.
    url_template_ = url_template;
    ReferenceLiveEngineSettings settings = QuickSettings();
    settings.video_url_template = url_template_.c_str();
    settings.stream_options = options;
    settings.device_type = kPlainCameraType;
    settings.channel_count = 1;
    settings.connect_timeout_ms = 5000;
    // A stream that falls silent should count as a break after 3 seconds, well within the 10
    // seconds of kPictureWait that the tests allow for one.
    settings.stall_time_ms = 3000;
    MakeEngine(settings);
  }

  // Connects and starts slot 1 and checks the first pictures and frames.
  void ExpectPictures(uint16_t port, int width, int height, uint8_t coding) {
    // Connect also writes its answer into the block, which is why the device type and sound flag
    // are checked after the call.
    ConnectBlock block = DeviceBlock(port);
    ASSERT_EQ(Connect(1, &block), 1);
    EXPECT_EQ(block.device_type, kPlainCameraType);
    EXPECT_EQ(block.sound_flag, 0);
    ASSERT_EQ(Start(1), 1);
    ASSERT_TRUE(recorder().WaitForPictures(10, kPictureWait));
    for (const RecordedPicture& picture : recorder().Pictures()) {
      EXPECT_EQ(picture.width, width);
      EXPECT_EQ(picture.height, height);
      EXPECT_FALSE(picture.time_flag) << "these sources send no device clock";
    }
    // Bits and pictures arrive through separate entry points, so ten pictures alone do not prove
    // that compressed frames were handed over too.
    const std::vector<RecordedBits> bits = recorder().Bits();
    ASSERT_FALSE(bits.empty());
    EXPECT_EQ(bits.front().coding, coding);
    EXPECT_EQ(bits.front().kind, 1) << "the first frame decodes on its own";
    // Checked before Disconnect, so that it speaks only of the time the stream was running.
    EXPECT_TRUE(recorder().CallErrors().empty());
    EXPECT_EQ(Disconnect(1), 1);
  }

  std::string url_template_;
};

// ffmpeg serving the lavfi test source as HTTP MJPEG to one client at
// http://127.0.0.1:port/cam.mjpg.
std::unique_ptr<ServerProcess> FfmpegMjpegServer(uint16_t port, const std::string& source) {
  // The -re option paces the generated source at its own frame rate; without it ffmpeg would send
  // as fast as it can encode, and a source with a set duration would end early.
  return std::make_unique<ServerProcess>(std::vector<std::string>{
      "ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", source, "-c:v", "mjpeg", "-f", "mpjpeg",
      "-listen", "1", "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg"});
}

TEST_F(ForeignSourceTest, FfmpegHttpMjpegServer) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  const auto server = FfmpegMjpegServer(port, "testsrc=size=352x288:rate=25");
  ASSERT_TRUE(server->started());
  // Started means only that the process runs. The engine must not connect before the port is
  // listening, or Start would find no server.
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  MakeTemplatedEngine("http://{address}:{port}/cam.mjpg");
  ExpectPictures(port, 352, 288, 1);
}

TEST_F(ForeignSourceTest, FfmpegServerThatEndsIsABreak) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  // One second at 25 pictures a second gives at most 25 pictures, after which ffmpeg exits and the
  // stream ends by itself.
  const auto server = FfmpegMjpegServer(port, "testsrc=size=176x144:rate=25:duration=1");
  ASSERT_TRUE(server->started());
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  MakeTemplatedEngine("http://{address}:{port}/cam.mjpg");
  ConnectBlock block = DeviceBlock(port);
  ASSERT_EQ(Connect(1, &block), 1);
  ASSERT_EQ(Start(1), 1);
  ASSERT_TRUE(recorder().WaitForCallErrors(1, kPictureWait));
  EXPECT_EQ(recorder().CallErrors().front().code, -1);
  // The pictures received before the break stay recorded. More than 5 of the possible 25 shows
  // that the stream really ran before it ended.
  EXPECT_GT(recorder().PictureCount(), 5);
}

// The engine is made in SetUp, before a test knows its port, since the URL is not part of the
// settings here: Name gives it to the running engine later, and may do so again.
class StreamCameraTest : public ForeignSourceTest {
 protected:
  void SetUp() override {
    ReferenceLiveEngineSettings settings = QuickSettings();
    settings.stream_options = "rtsp_transport=tcp";
    settings.connect_timeout_ms = 5000;
    settings.stall_time_ms = 2000;
    MakeEngine(settings);
  }
  // Names url as the stream camera at 127.0.0.1:port.
  void Name(uint16_t port, const std::string& url) {
    // The address and port must match those DeviceBlock puts in the block, as the engine finds the
    // stream camera by them.
    ASSERT_EQ(ReferenceLiveEngineSetStreamCamera(engine_, "127.0.0.1", port, url.c_str()), 1);
  }
  // Connects slot 1 (a stream camera connects without asking) and starts it.
  int32_t ConnectAndStart(uint16_t port) {
    // These checks are EXPECT and not ASSERT because a fatal assertion can stand only in a
    // function that returns void. The result of Start goes back to the caller, as some tests want
    // a failure.
    ConnectBlock block = DeviceBlock(port);
    EXPECT_EQ(Connect(1, &block), 1);
    EXPECT_EQ(block.device_type, REFERENCE_LIVE_ENGINE_STREAM_CAMERA_TYPE);
    EXPECT_EQ(block.channel_count, 1);
    EXPECT_EQ(block.sound_flag, 0);
    return Start(1);
  }
  // Pictures of the stream's size, frames and pictures with this computer's clock.
  void ExpectStreamPictures(int width, int height, uint8_t coding) {
    ASSERT_TRUE(recorder().WaitForPictures(10, kPictureWait));
    // The expected year is taken in local time, as the pictures carry it. tm_year counts from
    // 1900, so 126 stands for 2026, while wYear holds the full year.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (const RecordedPicture& picture : recorder().Pictures()) {
      EXPECT_EQ(picture.width, width);
      EXPECT_EQ(picture.height, height);
      // Fatal, because without the flag the time fields checked next would mean nothing.
      ASSERT_TRUE(picture.time_flag) << "stamped with this computer's clock";
      EXPECT_EQ(picture.picture_time.wYear, local.tm_year + 1900);
    }
    const std::vector<RecordedBits> bits = recorder().Bits();
    ASSERT_FALSE(bits.empty());
    EXPECT_EQ(bits.front().coding, coding);
    EXPECT_EQ(bits.front().kind, 1) << "the first frame decodes on its own";
    for (const RecordedBits& frame : bits) EXPECT_TRUE(frame.time_flag);
    EXPECT_TRUE(recorder().CallErrors().empty());
  }
};

TEST_F(StreamCameraTest, FfmpegHttpMjpegServer) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  const auto server = FfmpegMjpegServer(port, "testsrc=size=352x288:rate=25");
  ASSERT_TRUE(server->started());
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  Name(port, "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg");
  ASSERT_EQ(ConnectAndStart(port), 1);
  ExpectStreamPictures(352, 288, 1);
  EXPECT_EQ(engine_->ops->SetDisplayMode(engine_, 1, 3), 1) << "modes stay in the engine";
  EXPECT_EQ(engine_->ops->ServerCommand(engine_, 1, 2, 1, 0, 0), 0) << "a camera takes no recorder commands";
}

// A server that stops is a break; once it is back, Connect and Start (what
// the library's relogin calls) bring pictures again.
TEST_F(StreamCameraTest, AServerThatStopsIsABreakAndTheCameraConnectsAgainWhenItIsBack) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  // Not const as in the other tests: the server is destroyed and replaced by a second one on the
  // same port, which the camera's URL still names.
  auto server = FfmpegMjpegServer(port, "testsrc=size=176x144:rate=25");
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  Name(port, "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg");
  ASSERT_EQ(ConnectAndStart(port), 1);
  ASSERT_TRUE(recorder().WaitForPictures(5, kPictureWait));
  server.reset();
  ASSERT_TRUE(recorder().WaitForCallErrors(1, kPictureWait));
  EXPECT_EQ(recorder().CallErrors().front().code, -1);
  // Connect still returns 1 with the server gone, as ConnectAndStart checks; the -1 comes from
  // Start.
  EXPECT_EQ(ConnectAndStart(port), -1) << "no server: no answer";

  server = FfmpegMjpegServer(port, "testsrc=size=176x144:rate=25");
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  // The recorder is not cleared between the two runs, so the wait needs a new target. With 40
  // pictures from the first run it waits for 45; a plain 5 would be met at once by the old ones.
  const int pictures = recorder().PictureCount();
  ASSERT_EQ(ConnectAndStart(port), 1);
  EXPECT_TRUE(recorder().WaitForPictures(pictures + 5, kPictureWait));
}

// What a server answers instead of a stream, each with its own result: a
// refused login only for 401 and 403. The same HTTP answers to the engine's
// own device request give the same results from Connect.
struct AnswerCase {
  // The name becomes part of the test's name, and result is what Start, and for http also Connect,
  // must return. The scheme comes last with a default, so the http rows can leave it out.
  const char* name;
  const char* reply;
  int32_t result;
  const char* scheme = "http";
};

class AnswerTest : public StreamCameraTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, HasItsOwnResult) {
  const std::string reply = GetParam().reply;
  // The handler answers each request with the same bytes whatever was asked, so one server plays
  // both HTTP and RTSP. It holds reply by reference, and reply is declared first so that it
  // outlives the server.
  ScriptedHttpServer server([&reply](const ScriptedRequest&, ScriptedConnection& connection) { connection.Write(reply); });
  const std::string scheme = GetParam().scheme;
  Name(server.port(), scheme + "://127.0.0.1:" + std::to_string(server.port()) + "/cam.mjpg");
  // For a stream camera the refusal shows in Start. With the 404 row, Connect returns 1 and Start
  // returns -6.
  EXPECT_EQ(ConnectAndStart(server.port()), GetParam().result) << "as a stream camera";
  EXPECT_TRUE(recorder().CallErrors().empty()) << "a stream that never opened is a failed Start, not a break";
  // The second half asks over HTTP, so an RTSP status line would not be a matching answer there.
  if (scheme != "http") return;

  // A null URL takes the stream camera's name away, so the same address and port are now treated
  // as a device that Connect must ask. The 404 row then gives its -6 from Connect itself.
  ASSERT_EQ(ReferenceLiveEngineSetStreamCamera(engine_, "127.0.0.1", server.port(), nullptr), 1);
  ConnectBlock block = DeviceBlock(server.port());
  EXPECT_EQ(Connect(1, &block), GetParam().result) << "as a device of the engine's protocol";
}

// Each test name must be unique and made of letters, digits and underscores, which is why the rows
// carry a name of their own instead of using the reply text.
INSTANTIATE_TEST_SUITE_P(
    Replies, AnswerTest,
    testing::Values(AnswerCase{"Unauthorized", "HTTP/1.0 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", -2},
                    AnswerCase{"Forbidden", "HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n", -2},
                    AnswerCase{"NotFound", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", -6},
                    AnswerCase{"ServerError", "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", -7},
                    AnswerCase{"Unavailable", "HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", -7},
                    AnswerCase{"NotHttp", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", -3},
                    AnswerCase{"RtspUnauthorized", "RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\n\r\n", -2, "rtsp"},
                    AnswerCase{"RtspNotFound", "RTSP/1.0 404 Not Found\r\nCSeq: 1\r\n\r\n", -6, "rtsp"},
                    AnswerCase{"RtspServerError", "RTSP/1.0 500 Internal Server Error\r\nCSeq: 1\r\n\r\n", -7, "rtsp"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(StreamCameraTest, TheUrlsAHostMayName) {
  // Accepted are rtsp, rtsps, http and https with a host, be it a name or a bracketed IPv6
  // address. Refused are a user and password inside the URL, another scheme, a missing host and a
  // space. No Connect follows, so the hosts need not exist.
  const struct {
    const char* url;
    int32_t accepted;
  } urls[] = {{"rtsp://camera.local:554/ch1", 1}, {"http://10.0.0.2/video.mjpg", 1}, {"https://[::1]:8443/a", 1},
              {"rtsps://cam/x", 1},              {"", 1},                          {"rtsp://user:pw@cam/ch1", 0},
              {"file:///etc/passwd", 0},         {"rtsp://", 0},                   {"http://cam/a b", 0}};
  for (const auto& url : urls) {
    EXPECT_EQ(ReferenceLiveEngineSetStreamCamera(engine_, "127.0.0.1", 554, url.url), url.accepted) << url.url;
  }
  EXPECT_EQ(ReferenceLiveEngineSetStreamCamera(engine_, "a/b", 554, "rtsp://cam/ch1"), 0) << "not a plain host";
  // A null engine is answered with 0, like a refused URL, and not with a crash.
  EXPECT_EQ(ReferenceLiveEngineSetStreamCamera(nullptr, "127.0.0.1", 554, "rtsp://cam/ch1"), 0);
}

// One row serves three uses: name is both the server script's argument and the test's name,
// encoder decides whether the case can run, and coding is the value the recorded frames must
// carry.
struct RtspCase {
  const char* name;
  const char* encoder;  // the GStreamer element the pipeline needs
  uint8_t coding;
};

// GStreamer's RTSP server for the case on port, or null with the reason it
// cannot run here.
std::unique_ptr<ServerProcess> StartRtspServer(const RtspCase& rtsp, uint16_t port, std::string* why) {
  // The checks run before the server is started, so that a skip can name what the machine lacks.
  // why is written only when null is returned.
  if (!ProgramExists(kDebianPython)) {
    *why = "Debian's python3 is not installed";
    return nullptr;
  }
  if (!GStreamerHas(rtsp.encoder)) {
    *why = std::string("GStreamer has no ") + rtsp.encoder;
    return nullptr;
  }
  auto server = std::make_unique<ServerProcess>(
      std::vector<std::string>{kDebianPython, DVR_RTSP_TEST_SERVER, std::to_string(port), rtsp.name});
  // A script that fails at its imports still starts as a process, so only the open port shows that
  // the server is up. Waiting for it can take the full kServerStart.
  if (!WaitForListener(port, kServerStart)) {
    *why = "GStreamer's RTSP server did not start (gi or a plugin missing)";
    return nullptr;
  }
  return server;
}

std::string RtspCaseName(const testing::TestParamInfo<RtspCase>& info) { return info.param.name; }
// Both RTSP suites draw on these rows, so a coding added here is tested through the template and
// as a stream camera alike.
const auto kRtspCases = testing::Values(RtspCase{"jpeg", "jpegenc", 1}, RtspCase{"h264", "x264enc", 2});

class RtspSourceTest : public ForeignSourceTest, public testing::WithParamInterface<RtspCase> {};

TEST_P(RtspSourceTest, GStreamerRtspServer) {
  const uint16_t port = FreeLoopbackPort();
  std::string why;
  const auto server = StartRtspServer(GetParam(), port, &why);
  if (!server) GTEST_SKIP() << why;
  // Made after the skip check, as this fixture has no engine before. Both RTSP suites ask for TCP,
  // which carries the media over the RTSP connection and needs no UDP ports.
  MakeTemplatedEngine("rtsp://{address}:{port}/ch{channel}", "rtsp_transport=tcp");
  ExpectPictures(port, 704, 576, GetParam().coding);
}

class RtspCameraTest : public StreamCameraTest, public testing::WithParamInterface<RtspCase> {};

TEST_P(RtspCameraTest, GStreamerRtspServer) {
  const uint16_t port = FreeLoopbackPort();
  std::string why;
  const auto server = StartRtspServer(GetParam(), port, &why);
  if (!server) GTEST_SKIP() << why;
  const std::string root = "rtsp://127.0.0.1:" + std::to_string(port);
  // The port is chosen in the test, so the engine from SetUp learns the URL only here.
  Name(port, root + "/ch1");
  ASSERT_EQ(ConnectAndStart(port), 1);
  ExpectStreamPictures(704, 576, GetParam().coding);
  // A path the server does not have.
  Name(port, root + "/nothing");
  // Naming the same address and port again replaces the URL, and slot 1 is connected once more
  // without a Disconnect. The result is the one AnswerTest expects for a scripted 404, here from a
  // real server.
  EXPECT_EQ(ConnectAndStart(port), -6);
}

INSTANTIATE_TEST_SUITE_P(Codings, RtspCameraTest, kRtspCases, RtspCaseName);

INSTANTIATE_TEST_SUITE_P(Codings, RtspSourceTest, kRtspCases, RtspCaseName);

}  // namespace
}  // namespace dvr::test
