// The exit codes of dvrhost, for scripts. Every failure a command reports
// maps to one of them; the texts appear in `dvrhost --help`.
#pragma once

#include <stdexcept>
#include <string>

namespace dvr::host {

enum class ExitCode : int {
  kOk = 0,
  kFailure = 1,              // a step failed (details in the message or the summary)
  kBadArguments = 2,         // the command line is wrong
  kDeviceUnreachable = 3,    // no device answers at the address
  kWrongPassword = 4,        // the device refused the user name or password
  kDatabaseNotOpen = 5,      // the database is missing or its password does not open it
  kLibraryNotLoaded = 6,     // a library, engine or export is missing
};

inline constexpr const char kExitCodeHelp[] =
    "Exit codes: 0 ok, 1 failure, 2 bad arguments, 3 device unreachable, 4 wrong password,\n"
    "5 database does not open, 6 a library, engine or export cannot be loaded.";

// A failure that ends the command with its exit code.
class HostError : public std::runtime_error {
 public:
  HostError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace dvr::host
