/*
 * Runs a helper program for a test and finds out when it can be used. A program is spawned without
 * a shell, its exit is collected by polling, and the destructor ends it if it still runs. The
 * process id is the shared state: a positive value means a child not yet reaped, and -1 means
 * there is none to signal or wait for. The free functions stand apart and can check for the
 * program, pick its port and wait until it listens.
 */
#include "tests/reference/live_engine/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace dvr::test {
namespace {

constexpr auto kGracefulEnd = std::chrono::milliseconds(2000);
constexpr auto kPollStep = std::chrono::milliseconds(20);
constexpr char kListenState[] = "0A";

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers lead into the caller's strings, which outlive the spawn call; the closing null
  // ends the list.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ServerProcess::~ServerProcess() {
  // Needed because kill with 0 or -1 would signal a whole group of processes instead of one child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + kGracefulEnd;
  while (std::chrono::steady_clock::now() < until) {
    // Reaps the child as soon as it ends; after 2000 ms of 20 ms steps SIGKILL follows, and the
    // last wait may block.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(kPollStep);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool ServerProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // Once reaped, the id may be reused by the system, so it is dropped before the destructor could
  // signal it.
  pid_ = -1;
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  return false;
}

bool ProgramExists(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t begin = 0;
  while (begin <= folders.size()) {
    const std::size_t end = folders.find(':', begin);
    // For the last folder `end` is npos and substr clips the count: "/usr/bin:/bin" gives
    // "/usr/bin", then "/bin" from position 9.
    const std::string folder = folders.substr(begin, end - begin);
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return false;
}

uint16_t FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the system choose; getsockname then reads the choice back. 0 is returned on
  // failure.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

bool WaitForListener(uint16_t port, std::chrono::milliseconds timeout) {
  // Read from the kernel's socket table rather than probed with a
  // connection, which a one-client server (ffmpeg -listen 1) would take as
  // its client.
  char local[16];
  // The table writes ports as four upper-case hex digits, so 8080 becomes ":1F90".
  std::snprintf(local, sizeof local, ":%04X", port);
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local_address, remote_address, state;
      fields >> slot >> local_address >> remote_address >> state;
      // Only the port is compared, whatever the local address; the table's heading line fails the
      // state test.
      if (state == kListenState && local_address.size() > 5 && local_address.ends_with(local)) return true;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

}  // namespace dvr::test
