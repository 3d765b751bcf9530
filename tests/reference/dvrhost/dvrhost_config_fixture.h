// dvrhost config run as a user runs it, in a child process, against a
// simulated recorder and PTZ camera started in this process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/json_text.h"
#include "tests/reference/dvrhost/dvrhost_run_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadArguments = 2;

struct ConfigRun {
  int exit_status = -1;
  nlohmann::json out;  // standard output parsed; discarded when it is not JSON
  std::string errors;  // standard error
};

class DvrhostConfig : public DvrhostFixture {
 protected:
  // `dvrhost config <verb> --address ... --port <device> <arguments>`, with
  // HOME and XDG_CONFIG_HOME in the test's folder.
  ConfigRun Config(const std::string& verb, const devsim::SimulatedDevice& device, const std::string& arguments) {
    const std::string errors = folder_.File("errors.txt");
    const std::string environment = "HOME=" + ShellQuote(folder_.File("home")) +
                                    " XDG_CONFIG_HOME=" + ShellQuote(folder_.File("config")) + " ";
    const CommandOutput run =
        RunCommand(environment + ShellQuote(DVR_TEST_DVRHOST) + " config " + verb + " --address 127.0.0.1 --port " +
                   std::to_string(device.port()) + " " + arguments + " 2>" + ShellQuote(errors));
    return {run.exit_status, ParseJsonOrDiscarded(run.output), ReadFile(errors)};
  }

  // A query's record; fails the test when the query does not succeed.
  nlohmann::json Get(const devsim::SimulatedDevice& device, const std::string& name, const std::string& target = "") {
    const ConfigRun run = Config("get", device, name + (target.empty() ? "" : " " + ShellQuote(target)));
    EXPECT_EQ(run.exit_status, 0) << name << ": " << run.errors;
    EXPECT_TRUE(run.out.is_object()) << name;
    return run.out;
  }

  ConfigRun Set(const devsim::SimulatedDevice& device, const std::string& name, const std::string& record) {
    return Config("set", device, name + (record.empty() ? "" : " " + ShellQuote(record)));
  }

  // The simulator's value of a configuration key ("" when it has none).
  static std::string Value(const devsim::SimulatedDevice& device, const std::string& key) {
    return device.Value(key).value_or("");
  }
};

}  // namespace dvr::test
