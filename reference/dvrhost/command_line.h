// dvrhost's command line: the options before the subcommand, and every
// subcommand with its own.
#pragma once

#include <optional>

#include "reference/dvrhost/command_context.h"

namespace dvr::host {

// Reads argv into context, context.action being the subcommand given. Returns
// the exit status when the program ends here instead (--help, or a command
// line that does not parse, with CLI11's message printed), else nothing.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandContext& context);

}  // namespace dvr::host
