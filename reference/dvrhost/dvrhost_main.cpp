// dvrhost: the sample host of the DVR viewer back end. It loads the three
// libraries with dlopen as any host does and offers the main job (demo) and
// a viewer user's everyday commands.
#include <exception>
#include <iostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "reference/dvrhost/command_context.h"
#include "reference/dvrhost/exit_codes.h"
#include "reference/dvrhost/single_device.h"
#include "reference/dvrhost/snapshot_png.h"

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
  // Declared before app because the options write into it and the commands keep a reference to it.
  dvr::host::CommandContext context;
  CLI::App app("dvrhost: the sample host of the DVR viewer back end", "dvrhost");
  app.footer(dvr::host::kExitCodeHelp);
  // A command line without a subcommand fails in parse, so it does not reach the call of
  // context.action.
  app.require_subcommand(1);
  app.add_option("--lib-dir", context.library_folder,
                 "Folder of libStreamdesk.so, libRewindle.so, libKeepbook.so, libCapturist.so and the engines "
                 "(default: the setting DVRHOST_LIB_DIR, else beside dvrhost, else ../lib)");
  app.add_option("--database", context.database,
                 "The database file (default: ~/.local/share/dvrhost/DvrData.mdb, made from the shipped one)");
  app.add_flag("--json", context.json, "Machine-readable JSON on standard output");
  dvr::host::AddDemoCommand(app, context);
  dvr::host::AddLiveCommand(app, context);
  dvr::host::AddConfigCommand(app, context);
  dvr::host::AddPtzCommand(app, context);
  dvr::host::AddRecordCommand(app, context);
  dvr::host::AddPlayCommand(app, context);
  dvr::host::AddDownloadCommand(app, context);
  dvr::host::AddLogCommand(app, context);
  dvr::host::AddDevicesCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // exit prints the help or the error text. It gives 0 for --help; the parser's other codes all
    // become 2.
    const int code = app.exit(error);
    return code == 0 ? 0 : static_cast<int>(ExitCode::kBadArguments);
  }
  try {
    // Runs in a try block of its own, so the command's failures keep their own exit codes instead
    // of becoming bad arguments.
    const ExitCode code = context.action();
    dvr::host::ReleaseDrawingCaches();
    return static_cast<int>(code);
  } catch (const dvr::host::HostError& error) {
    // HostError derives from std::exception, so it must be caught first; otherwise a wrong
    // password (4) would be reported as a plain failure (1).
    return Report(context, error.code(), error.what());
  } catch (const std::exception& error) {
    return Report(context, ExitCode::kFailure, error.what());
  }
}
