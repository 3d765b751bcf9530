// What every subcommand shares: the options of the command line that come
// before it, and the action it chose.
#pragma once

#include <functional>
#include <string>

#include "reference/host/exit_codes.h"

namespace dvr::host {

struct CommandContext {
  std::string library_folder;  // --lib-dir; empty: found beside the program
  std::string database;        // --database; empty: the command's default
  bool json = false;           // --json: machine-readable output on stdout
  std::function<ExitCode()> action;

  // The --lib-dir folder, or the one found beside the program.
  std::string Libraries() const;
  // --database, or the user's own database, made from the shipped one on first use.
  std::string UserDatabase() const;
};

}  // namespace dvr::host
