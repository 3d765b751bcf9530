// Runs a shell command line and collects what it writes to standard output.
#pragma once

#include <string>

namespace dvr::test {

struct CommandOutput {
  int exit_status = -1;  // the command's exit status; -1 when it did not exit normally
  std::string output;    // its standard output (standard error too when the line says 2>&1)
};

CommandOutput RunCommand(const std::string& command_line);

// argument quoted for the shell, as one word.
std::string ShellQuote(const std::string& argument);

}  // namespace dvr::test
