// The dvr-devsim program: started as its users start it, driven through its
// control interface, ended with SIGTERM.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/reference/devsim/http_fetch.h"
#include "tests/reference/devsim/json_text.h"
#include "tests/support/command_output.h"

// posix_spawn takes the child's environment as an argument; passing environ hands on this
// process's own.
extern char** environ;

namespace dvr::devsim {
namespace {

using test::Fetch;

// The program, running, with the first line it printed.
class RunningProgram {
 public:
  // Returns only after the child has printed a whole line or closed its output, so a test can use
  // the printed addresses at once. When the pipe or the spawn fails, pid_ is -1 and first_line_
  // stays empty.
  explicit RunningProgram(std::vector<std::string> arguments) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    arguments.insert(arguments.begin(), DVR_DEVSIM_PROGRAM);
    std::vector<char*> argv;
    // argv points into the strings of arguments, so the program's name is inserted before this
    // loop and the vector stays unchanged until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, DVR_DEVSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end. With this one left open, the read loop would
    // never see the end of the output if the child exited without printing a newline.
    close(pipe_ends[1]);
    char c;
    while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') first_line_ += c;
    close(pipe_ends[0]);
  }
  ~RunningProgram() {
    // Covers a test that leaves early through a failed ASSERT or an exception; after an explicit
    // Stop, pid_ is -1 and nothing is signalled twice.
    if (pid_ > 0) Stop();
  }

  const std::string& first_line() const { return first_line_; }
  // SIGTERM, then the exit status (-1 when it did not exit normally).
  int Stop() {
    // Needs a running child: kill with pid -1 addresses every process the caller may signal.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The child is reaped here, so its pid may be reused by the system and must not be signalled
    // again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  std::string first_line_;
};

TEST(DvrDevsimProgram, PrintsTheAddressesAndObeysTheControlInterface) {
  RunningProgram program({"--recorders", "1", "--cameras", "1", "--auth", "digest", "--user", "viewer:pw:USER",
                          "--json"});
  const auto started = dvr::test::ParseJson(program.first_line());
  const std::string control = started["control"];
  ASSERT_EQ(started["devices"].size(), 2u);
  EXPECT_EQ(started["devices"][0]["type"], 31);
  EXPECT_EQ(started["devices"][1]["type"], 24);
  const std::string camera = started["devices"][1]["url"];
  const std::string camera_name = started["devices"][1]["name"];

  test::FetchOptions viewer;
  viewer.credentials = test::Credentials::Digest;
  viewer.user = "viewer";
  viewer.password = "pw";
  EXPECT_EQ(Fetch(camera + "/kmx/device", viewer).http_status, 200);
  // 403 and not 401: the password is accepted, but the level USER does not reach the supervisor
  // path.
  EXPECT_EQ(Fetch(camera + "/cgi-bin/supervisor/Time.cgi?action=get", viewer).http_status, 403);

  test::FetchOptions plain;
  plain.credentials = test::Credentials::None;
  EXPECT_EQ(Fetch(control + "/network?device=" + camera_name + "&state=down", plain).body, "OK\n");
  // With the network down there is no HTTP reply at all, so the curl code is compared and not a
  // status.
  EXPECT_EQ(Fetch(camera + "/kmx/device", viewer).curl_code, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(Fetch(control + "/network?device=" + camera_name + "&state=up", plain).body, "OK\n");
  EXPECT_EQ(Fetch(camera + "/kmx/device", viewer).http_status, 200);

  // "2029-02-03 04:05:06" is 19 characters long; whatever the reply holds after the seconds is not
  // compared.
  EXPECT_EQ(Fetch(control + "/clock?device=" + camera_name + "&time=2029-02-03T04:05:06", plain).body.substr(0, 19),
            "2029-02-03 04:05:06");
  // Month 13 is a bad value (400), while an unknown device name is a missing thing (404).
  EXPECT_EQ(Fetch(control + "/clock?device=" + camera_name + "&time=2029-13-03T04:05:06", plain).http_status, 400);
  EXPECT_EQ(Fetch(control + "/network?device=nobody&state=up", plain).http_status, 404);

  const auto log = dvr::test::ParseJson(Fetch(control + "/log?device=" + camera_name, plain).body);
  ASSERT_GE(log.size(), 3u);
  // curl asks first without credentials, takes the Digest challenge, then asks again.
  EXPECT_EQ(log[0]["uri"], "/kmx/device");
  // Entries 0 and 1 both come from the first viewer Fetch above; another request to the camera
  // before it would shift these indexes.
  EXPECT_EQ(log[0]["auth"], "refused");
  EXPECT_EQ(log[1]["uri"], "/kmx/device");
  EXPECT_EQ(log[1]["user"], "viewer");
  EXPECT_EQ(log[1]["status"], 200);
  const auto devices = dvr::test::ParseJson(Fetch(control + "/devices", plain).body);
  EXPECT_EQ(devices.size(), 2u);

  // 0 means the program handled SIGTERM and exited by itself; death by the signal would give -1.
  EXPECT_EQ(program.Stop(), 0);
}

TEST(DvrDevsimProgram, RefusesABadUserLevel) {
  // KING stands where the other test has USER, the third part of name:password:level.
  EXPECT_EQ(dvr::test::RunCommand(std::string(DVR_DEVSIM_PROGRAM) + " --user a:b:KING 2>/dev/null").exit_status, 1);
}

}  // namespace
}  // namespace dvr::devsim
