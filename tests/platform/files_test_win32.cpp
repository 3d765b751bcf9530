// The Windows side of replacing a file that another handle holds open: the
// system refuses to rename over it (no POSIX rename semantics there), so the
// copy fails, and the target, the reader and the folder stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/files.h"
#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

using dvr::test::ReadFile;
using dvr::test::TemporaryFolder;
using dvr::test::WriteFile;

TEST(FilesWin32Test, CopyOverATargetThatAnotherHandleHoldsOpenFailsAndChangesNothing) {
  TemporaryFolder folder;
  const std::string from = folder.File("source.mdb");
  const std::string to = folder.File("target.mdb");
  WriteFile(from, "new contents");
  WriteFile(to, "old contents");
  ReadWriteFile held;
  ASSERT_TRUE(held.OpenForReading(to.c_str()));

  EXPECT_FALSE(CopyFile(from.c_str(), to.c_str()));
  EXPECT_EQ(ReadFile(to), "old contents");
  char buffer[16] = {};
  ASSERT_EQ(held.ReadAt(0, buffer, sizeof buffer), 12);
  EXPECT_EQ(std::string(buffer, 12), "old contents");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"source.mdb", "target.mdb"})) << "the temporary copy is left";

  held.Close();
  EXPECT_TRUE(CopyFile(from.c_str(), to.c_str())) << "once the reader is gone the copy replaces the file";
  EXPECT_EQ(ReadFile(to), "new contents");
}

}  // namespace
}  // namespace platform
