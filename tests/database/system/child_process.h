// A program run as a child process, without a shell or a search path, with
// its standard input on one pipe and its standard output and error together
// on another. Used from one thread at a time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dvr::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Kills and reaps a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts arguments[0] (a path) with the arguments; false when it cannot.
  bool Start(const std::vector<std::string>& arguments);
  // Writes all of text to the child's input; false when the pipe breaks.
  bool Write(const std::string& text);
  // Ends the child's input.
  void CloseInput();
  // The next line of output without its newline; false at the end of the
  // output (a last line without newline is still returned).
  bool ReadLine(std::string* line);
  // Everything the child writes until it closes its output.
  std::string ReadAll();
  // Sends SIGKILL.
  void Kill();
  // Waits for the child: its exit code, or 128 + the signal that ended it;
  // -1 when there is no child.
  int Wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};

struct ProgramResult {
  int status = -1;     // as ChildProcess::Wait
  std::string output;  // standard output and error
};

// Runs the program with input as its whole standard input.
ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& input);

}  // namespace dvr::test
