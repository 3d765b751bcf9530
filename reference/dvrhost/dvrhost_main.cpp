// dvrhost: the sample host of the DVR viewer back end. It loads the three
// libraries with dlopen as any host does and offers the main job (demo) and
// a viewer user's everyday commands.
#include <exception>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/command_line.h"
#include "reference/host/exit_codes.h"
#include "reference/host/snapshot_png.h"

namespace {

using dvr::host::ExitCode;

// With --json the error goes to standard output as an object for scripts and to stderr as text as
// well. The return value is the process's exit code.
int Report(const dvr::host::CommandContext& context, ExitCode code, const std::string& message) {
  if (context.json) {
    std::cout << nlohmann::json{{"error", message}, {"exit_code", static_cast<int>(code)}}.dump() << '\n';
  }
  std::cerr << "dvrhost: " << message << '\n';
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  dvr::host::CommandContext context;
  if (const std::optional<int> status = dvr::host::ParseCommandLine(argc, argv, context)) return *status;
  try {
    const ExitCode code = context.action();
    dvr::host::ReleaseDrawingCaches();
    return static_cast<int>(code);
  } catch (const dvr::host::HostError& error) {
    return Report(context, error.code(), error.what());
  } catch (const std::exception& error) {
    return Report(context, ExitCode::kFailure, error.what());
  }
}
