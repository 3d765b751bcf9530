/*
 * Runs a command through popen, reading the pipe to its end before pclose waits for the shell.
 */
#include "tests/support/command_output.h"

#include <sys/wait.h>

#include <cstdio>

namespace dvr::test {

CommandOutput RunCommand(const std::string& command_line) {
  CommandOutput result;
  FILE* pipe = popen(command_line.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ShellQuote(const std::string& argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace dvr::test
