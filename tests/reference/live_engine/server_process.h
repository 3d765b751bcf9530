// A program the test starts (ffmpeg, a GStreamer script) and ends with
// SIGTERM, then SIGKILL, when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dvr::test {

class ServerProcess {
 public:
  // Starts the program with its arguments; its output goes to /dev/null.
  explicit ServerProcess(const std::vector<std::string>& arguments);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started() const { return pid_ > 0 || exit_code_ >= 0; }
  bool running();
  // The program's exit status once it has ended; -1 before, or after a signal.
  int exit_code() const { return exit_code_; }

 private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

// True when an executable of that name is on PATH (or the path exists).
bool ProgramExists(const std::string& program);
// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeLoopbackPort();
// Waits until something accepts connections at 127.0.0.1:port.
bool WaitForListener(uint16_t port, std::chrono::milliseconds timeout);

}  // namespace dvr::test
