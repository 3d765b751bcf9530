// CLI11's App, declared for the headers that only pass it by reference.
// Including <CLI/CLI.hpp> costs every file seconds of compile time (it
// defines its validators in each one), so only the files that add options
// or parse the command line include it.
#pragma once

namespace CLI {
class App;
}  // namespace CLI
