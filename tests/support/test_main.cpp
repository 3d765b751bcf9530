// The main of every test program: points HOME and XDG_CONFIG_HOME at a fresh
// temporary folder so that no test reads or writes the user's real home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temporary_folder.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  dvr::test::TemporaryFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  unsetenv("DVR_TRACE");
  return RUN_ALL_TESTS();
}
