// dvrhost with --url: an ordinary camera (ffmpeg's HTTP MJPEG server) watched,
// recorded and played back as a user does, and servers whose answers are not
// a stream told apart from a refused login.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/reference/devsim/json_text.h"
#include "tests/reference/live_engine/scripted_http_server.h"
#include "tests/reference/live_engine/server_process.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

constexpr std::chrono::milliseconds kServerStart{10000};
constexpr int kExitFailure = 1;
constexpr int kExitWrongPassword = 4;

class DvrhostStreamCamera : public ::testing::Test {
 protected:
  // dvrhost with the arguments, its settings in the test's folder; standard error into status.txt.
  CommandOutput Dvrhost(const std::string& arguments) {
    return RunCommand("XDG_CONFIG_HOME=" + ShellQuote(folder_.File("config")) + " HOME=" + ShellQuote(folder_.path()) +
                      " " + ShellQuote(DVR_TEST_DVRHOST) + " --json " + arguments + " 2>" +
                      ShellQuote(folder_.File("status.txt")));
  }
  std::string Status() const { return ReadFile(folder_.File("status.txt")); }

  TemporaryFolder folder_;
};

TEST_F(DvrhostStreamCamera, RecordsAnOrdinaryCameraAndPlaysTheRecordingBack) {
  if (!ProgramExists("ffmpeg")) GTEST_SKIP() << "the ffmpeg program is not installed";
  const uint16_t port = FreeLoopbackPort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
  ServerProcess server({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                        "testsrc=size=352x288:rate=25", "-c:v", "mjpeg", "-f", "mpjpeg", "-listen", "1", url});
  ASSERT_TRUE(WaitForListener(port, kServerStart));

  const CommandOutput record = Dvrhost("record --url " + url + " --seconds 2 --folder " + ShellQuote(folder_.File("rec")));
  ASSERT_EQ(record.exit_status, 0) << record.output << Status();
  const nlohmann::json recorded = ParseJsonOrDiscarded(record.output);
  ASSERT_TRUE(recorded.is_object()) << record.output;
  ASSERT_EQ(recorded["files"].size(), 1u) << record.output;

  const CommandOutput play = Dvrhost("play " + ShellQuote(recorded["files"][0].get<std::string>()));
  ASSERT_EQ(play.exit_status, 0) << play.output << Status();
  const nlohmann::json played = ParseJsonOrDiscarded(play.output);
  ASSERT_TRUE(played.is_object()) << play.output;
  EXPECT_GE(played.value("pictures", 0), 25) << "two seconds at 25 a second, give or take the start";
  EXPECT_TRUE(played.value("reached_end", false));
  EXPECT_FALSE(played.value("first_picture_time", std::string()).empty()) << "this computer's clock was recorded";
}

struct AnswerCase {
  const char* name;
  const char* reply;
  int exit_status;
  const char* message;
};

class DvrhostServerAnswer : public DvrhostStreamCamera, public testing::WithParamInterface<AnswerCase> {};

TEST_P(DvrhostServerAnswer, IsToldApartFromARefusedLogin) {
  const std::string reply = GetParam().reply;
  ScriptedHttpServer server([&reply](const ScriptedRequest&, ScriptedConnection& connection) { connection.Write(reply); });
  const CommandOutput run =
      Dvrhost("live --seconds 1 --url http://127.0.0.1:" + std::to_string(server.port()) + "/cam.mjpg");
  EXPECT_EQ(run.exit_status, GetParam().exit_status) << Status();
  EXPECT_NE(Status().find(GetParam().message), std::string::npos) << Status();
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DvrhostServerAnswer,
    testing::Values(
        AnswerCase{"NotFound", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", kExitFailure, "answers 404"},
        AnswerCase{"ServerError", "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", kExitFailure,
                   "server error"},
        AnswerCase{"NotHttp", "SSH-2.0-OpenSSH_9.2p1\r\n", kExitFailure, "not answer as a device of this kind"},
        AnswerCase{"Unauthorized", "HTTP/1.0 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", kExitWrongPassword,
                   "refused the user name or password"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(DvrhostStreamCamera, AUrlWithAUserPartIsRefusedWithoutShowingIt) {
  const CommandOutput run = Dvrhost("live --url rtsp://admin:hidden-word@127.0.0.1/ch1");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(Status().find("hidden-word"), std::string::npos) << Status();
  EXPECT_NE(Status().find("--password"), std::string::npos) << Status();
}

}  // namespace
}  // namespace dvr::test
