// The engine against stream servers that we did not write: the ffmpeg
// program serving HTTP MJPEG and GStreamer's RTSP server serving JPEG and
// H.264 over RTP. The engine reads them through its URL template setting,
// as it reads a real camera.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/reference/live_engine/child_process.h"
#include "tests/reference/live_engine/engine_fixture.h"

namespace dvr::test {
namespace {

using std::chrono::milliseconds;
// Runs the engine against outside programs started as child processes on a free loopback port. A
// test picks the port first, because it goes on the server's command line, waits for the listener,
// makes an engine from a URL template, then connects and starts slot 1. What the engine delivered
// is read back from the process-wide recorder. A program or encoder that is not installed skips
// the test rather than failing it.
constexpr milliseconds kServerStart{10000};
constexpr milliseconds kPictureWait{10000};
// An absolute path, so that another python3 earlier on the PATH is not taken: Debian installs its
// packaged gi module for this interpreter.
constexpr char kDebianPython[] = "/usr/bin/python3";
constexpr int kPlainCameraType = 24;

// Answers by exit code, which is 0 when the element exists. A gst-inspect-1.0 that cannot be
// started counts as a missing element, so the caller skips.
bool GStreamerHas(const std::string& element) {
  ChildProcess inspect({"gst-inspect-1.0", "--exists", element});
  if (!inspect.started()) return false;
  while (inspect.running()) std::this_thread::sleep_for(milliseconds(10));
  return inspect.exit_code() == 0;
}

class ForeignSourceTest : public EngineTest {
 protected:
  // A plain camera (no device protocol) read through the template.
  void MakeTemplatedEngine(const std::string& url_template, const char* options = nullptr) {
    // The settings take a bare pointer, and the argument is a temporary made from the caller's
    // literal; the member keeps the text alive after this call.
    url_template_ = url_template;
    ReferenceLiveEngineSettings settings = QuickSettings();
    settings.video_url_template = url_template_.c_str();
    settings.stream_options = options;
    settings.device_type = kPlainCameraType;
    settings.channel_count = 1;
    settings.connect_timeout_ms = 5000;
    settings.stall_time_ms = 3000;
    MakeEngine(settings);
  }

  // Connects and starts slot 1 and checks the first pictures and frames.
  void ExpectPictures(uint16_t port, int width, int height, uint8_t coding) {
    ConnectBlock block = DeviceBlock(port);
    // A failed ASSERT leaves only this helper, not the test that called it, and then Disconnect is
    // not reached. Callers therefore make this their last step.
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
    const std::vector<RecordedBits> bits = recorder().Bits();
    ASSERT_FALSE(bits.empty());
    EXPECT_EQ(bits.front().coding, coding);
    EXPECT_EQ(bits.front().kind, 1) << "the first frame decodes on its own";
    // Checked before Disconnect, so nothing reported while disconnecting can count here.
    EXPECT_TRUE(recorder().CallErrors().empty());
    EXPECT_EQ(Disconnect(1), 1);
  }

  std::string url_template_;
};

// ffmpeg serving the lavfi test source as HTTP MJPEG to one client at
// http://127.0.0.1:port/cam.mjpg.
std::unique_ptr<ChildProcess> FfmpegMjpegServer(uint16_t port, const std::string& source) {
  // -re paces the generated source at its own frame rate; without it a source of limited duration
  // would be encoded and over almost at once. -listen 1 makes ffmpeg the HTTP server instead of a
  // client.
  return std::make_unique<ChildProcess>(std::vector<std::string>{
      "ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", source, "-c:v", "mjpeg", "-f", "mpjpeg",
      "-listen", "1", "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg"});
}

TEST_F(ForeignSourceTest, FfmpegHttpMjpegServer) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  const auto server = FfmpegMjpegServer(port, "testsrc=size=352x288:rate=25");
  ASSERT_TRUE(server->started());
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  MakeTemplatedEngine("http://{address}:{port}/cam.mjpg");
  ExpectPictures(port, 352, 288, 1);
}

TEST_F(ForeignSourceTest, FfmpegServerThatEndsIsABreak) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  // One second at 25 frames a second is about 25 pictures, after which ffmpeg exits and the stream
  // ends. The bound of more than 5 below shows that the stream played before the break.
  const auto server = FfmpegMjpegServer(port, "testsrc=size=176x144:rate=25:duration=1");
  ASSERT_TRUE(server->started());
  ASSERT_TRUE(WaitForListener(port, kServerStart));
  MakeTemplatedEngine("http://{address}:{port}/cam.mjpg");
  ConnectBlock block = DeviceBlock(port);
  ASSERT_EQ(Connect(1, &block), 1);
  ASSERT_EQ(Start(1), 1);
  ASSERT_TRUE(recorder().WaitForCallErrors(1, kPictureWait));
  EXPECT_EQ(recorder().CallErrors().front().code, -1);
  EXPECT_GT(recorder().PictureCount(), 5);
}

// The name is both the argument that picks the server's stream and the suffix of the test's name,
// so it may hold only letters, digits and underscores.
struct RtspCase {
  const char* name;
  const char* encoder;  // the GStreamer element the pipeline needs
  uint8_t coding;
};

class RtspSourceTest : public ForeignSourceTest, public testing::WithParamInterface<RtspCase> {};

TEST_P(RtspSourceTest, GStreamerRtspServer) {
  if (!ProgramExists(kDebianPython)) GTEST_SKIP() << "Debian's python3 is not installed";
  if (!GStreamerHas(GetParam().encoder)) GTEST_SKIP() << "GStreamer has no " << GetParam().encoder;
  const uint16_t port = FreeLoopbackPort();
  ChildProcess server({kDebianPython, DVR_RTSP_TEST_SERVER, std::to_string(port), GetParam().name});
  ASSERT_TRUE(server.started());
  // The encoder check above does not cover the Python bindings or the server library, so a server
  // that never listens is a skip too.
  if (!WaitForListener(port, kServerStart)) GTEST_SKIP() << "GStreamer's RTSP server did not start (gi or a plugin missing)";
  // With TCP transport the RTP packets travel inside the RTSP connection, so the one port is
  // enough and no packet is lost on the way.
  MakeTemplatedEngine("rtsp://{address}:{port}/ch{channel}", "rtsp_transport=tcp");
  ExpectPictures(port, 704, 576, GetParam().coding);
}

INSTANTIATE_TEST_SUITE_P(Codings, RtspSourceTest,
                         testing::Values(RtspCase{"jpeg", "jpegenc", 1}, RtspCase{"h264", "x264enc", 2}),
                         [](const testing::TestParamInfo<RtspCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dvr::test
