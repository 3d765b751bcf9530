// The main of every test program: points HOME and XDG_CONFIG_HOME at a fresh
// temporary folder so that no test reads or writes the user's real home, and
// clears the settings of the libraries so that every test starts from their
// defaults (tests that need a setting set it themselves).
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
  unsetenv("KEEPBOOK_DB_PASSWORD");
  setenv("DVR_AUDIO_DEVICE", "null", 1);
  return RUN_ALL_TESTS();
}
