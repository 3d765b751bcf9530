// What dvrhost demo does with the work folder it makes: it names the folder
// at the start, and --keep keeps it after a run that passed (the packages'
// test sees a passing run remove it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

TEST(DvrhostDemoFolder, KeepKeepsTheNewWorkFolderOfARunThatPassed) {
  TemporaryFolder status;
  TemporaryFolder temporary;  // TMPDIR of the demo alone
  ScopedEnvironment temporary_folder("TMPDIR", temporary.path().c_str());
  const CommandOutput run = RunCommand(ShellQuote(DVR_TEST_DVRHOST) + " demo --seconds 1 --keep 2>" +
                                       ShellQuote(status.File("status.txt")));
  const std::string messages = ReadFile(status.File("status.txt"));
  ASSERT_EQ(run.exit_status, 0) << run.output << messages;

  // One new folder under TMPDIR, named when the demo began and when it ended.
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(temporary.path())) folders.push_back(entry.path());
  ASSERT_EQ(folders.size(), 1u) << messages;
  const std::string work_folder = folders[0].string();
  EXPECT_EQ(messages.rfind("work folder " + work_folder + "\n", 0), 0u) << messages;
  EXPECT_NE(messages.find("the work folder stays: " + work_folder + "\n"), std::string::npos) << messages;
  EXPECT_TRUE(fs::is_directory(work_folder + "/recordings"));
  EXPECT_FALSE(fs::is_empty(work_folder + "/snapshots"));
  // The snapshots it kept are listed.
  EXPECT_NE(run.output.find("demo done; snapshots:\n  " + work_folder + "/snapshots/"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace dvr::test
