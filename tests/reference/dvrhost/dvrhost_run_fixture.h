// dvrhost run as a user runs it, in a child process started from a folder
// of the test's own, against a simulated recorder and PTZ camera started in
// this process; HOME and XDG_CONFIG_HOME lie in the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/json_text.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {

struct DvrhostRun {
  int exit_status = -1;
  std::string out;     // standard output
  std::string errors;  // standard error
  nlohmann::json Json() const { return ParseJsonOrDiscarded(out); }
};

class DvrhostFixture : public ::testing::Test {
 protected:
  static devsim::DeviceOptions SmallPictures() { return {.width = 160, .height = 120, .frame_rate = 5}; }
  static devsim::DeviceOptions RecorderWithRecordings() {
    devsim::DeviceOptions options = SmallPictures();
    options.recorded_seconds = 4;
    return options;
  }

  DvrhostFixture() { std::filesystem::create_directories(folder_.File("work")); }

  // `dvrhost <arguments>` started in <test folder>/work; environment: more
  // settings for the command, in shell form ("A=1 B=2 "), or "env -u X ".
  DvrhostRun Dvrhost(const std::string& arguments, const std::string& environment = "") {
    const std::string errors = folder_.File("errors.txt");
    const CommandOutput run = RunCommand("cd " + ShellQuote(folder_.File("work")) + " && HOME=" +
                                         ShellQuote(folder_.File("home")) + " XDG_CONFIG_HOME=" +
                                         ShellQuote(folder_.File("config")) + " " + environment +
                                         ShellQuote(DVR_TEST_DVRHOST) + " " + arguments + " 2>" + ShellQuote(errors));
    return {run.exit_status, run.output, ReadFile(errors)};
  }

  // "--address 127.0.0.1:<port>" of a device.
  static std::string At(const devsim::SimulatedDevice& device) {
    return "--address 127.0.0.1:" + std::to_string(device.port());
  }

  std::string Work(const std::string& name) const { return folder_.File("work/" + name); }

  TemporaryFolder folder_;
  devsim::Simulator simulator_;
  devsim::SimulatedDevice& recorder_ = simulator_.AddRecorder(RecorderWithRecordings());
  devsim::SimulatedDevice& camera_ = simulator_.AddCamera(SmallPictures());
};

}  // namespace dvr::test
