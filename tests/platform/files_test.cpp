/*
 * Checks the platform file helpers against real files on disk: plain queries, deletion, whole-file
 * copies, creation times, and a handle that reads at offsets and truncates. A test builds its
 * files in a temporary folder, calls a helper, then reads the result back through the separate
 * test-support functions. The copy tests also compare the folder's listing, because a copy that
 * leaves its temporary file behind can still produce the right contents.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

using dvr::test::ReadFile;
using dvr::test::TemporaryFolder;
using dvr::test::WriteFile;

class FilesTest : public testing::Test {
 protected:
  // Gives bare names rather than paths, in a set, since the order in which a directory is iterated
  // is unspecified. Sub-folders are listed too, which the failed-copy test relies on.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // GoogleTest makes a new fixture object for each test, so files cannot leak from one test to the
  // next. The exact listings depend on this.
  TemporaryFolder folder_;
};

TEST_F(FilesTest, ExistsSizeAndDelete) {
  const std::string path = folder_.File("a.kmx");
  WriteFile(path, "12345");
  EXPECT_TRUE(FileExists(path.c_str()));
  uint64_t size = 0;
  ASSERT_TRUE(QueryFileSize(path.c_str(), &size));
  EXPECT_EQ(size, 5u);

  EXPECT_TRUE(DeleteFile(path.c_str()));
  EXPECT_FALSE(FileExists(path.c_str()));
  EXPECT_FALSE(QueryFileSize(path.c_str(), &size));
  // Deleting a file that is already gone counts as failure, not as success.
  EXPECT_FALSE(DeleteFile(path.c_str()));
}

TEST_F(FilesTest, RejectsNullPathsAndFolders) {
  uint64_t size = 0;
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(QueryFileSize(nullptr, &size));
  // The path is valid and exists, so this fails only because a folder has no file size to report.
  EXPECT_FALSE(QueryFileSize(folder_.path().c_str(), &size));
  EXPECT_FALSE(DeleteFile(nullptr));
  EXPECT_FALSE(CopyFile(nullptr, folder_.File("x").c_str()));
  std::time_t seconds = 0;
  EXPECT_FALSE(FileCreationTime(nullptr, &seconds));
}

TEST_F(FilesTest, CopyReplacesTheTargetAndLeavesNoTemporaryFile) {
  const std::string from = folder_.File("source.mdb");
  const std::string to = folder_.File("target.mdb");
  std::string contents;
  // The pattern repeats every 251 bytes: index 35 gives 245, index 36 gives 252 % 251 = 1. As 251
  // is odd and prime, the pattern does not line up with power-of-two block sizes, so a lost or
  // swapped block changes the contents. Zero bytes and values above 127 occur as well.
  for (int index = 0; index < 300'000; ++index) contents += static_cast<char>(index * 7 % 251);
  WriteFile(from, contents);
  // The old target is 200,000 bytes longer than the source, so a copy that overwrote it without
  // shortening it would leave a tail of 'z'.
  WriteFile(to, std::string(500'000, 'z'));
  // chmod is not subject to the umask, so the source has exactly this mode, and the copy is
  // expected to carry it over.
  chmod(from.c_str(), 0640);

  ASSERT_TRUE(CopyFile(from.c_str(), to.c_str()));
  EXPECT_EQ(ReadFile(to), contents);
  EXPECT_EQ(ReadFile(from), contents);
  EXPECT_EQ(Entries(), (std::set<std::string>{"source.mdb", "target.mdb"}));
  struct stat status {};
  ASSERT_EQ(stat(to.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A reader that holds the target open keeps reading what it opened, and the
// copy still replaces the file (on Windows: every handle shares deletion).
TEST_F(FilesTest, CopyReplacesATargetThatAnotherHandleHoldsOpen) {
  const std::string from = folder_.File("source.mdb");
  const std::string to = folder_.File("target.mdb");
  WriteFile(from, "new contents");
  WriteFile(to, "old contents");
  ReadWriteFile held;
  ASSERT_TRUE(held.OpenForReading(to.c_str()));

  ASSERT_TRUE(CopyFile(from.c_str(), to.c_str()));
  EXPECT_EQ(ReadFile(to), "new contents");
  char buffer[16] = {};
  // The old and new texts are both 12 bytes long, so the count cannot tell the files apart; the
  // comparison of the text does.
  ASSERT_EQ(held.ReadAt(0, buffer, sizeof buffer), 12);
  EXPECT_EQ(std::string(buffer, 12), "old contents");
  held.Close();
  EXPECT_EQ(Entries(), (std::set<std::string>{"source.mdb", "target.mdb"}));
}

TEST_F(FilesTest, CopyOfAnEmptyFileMakesAnEmptyTarget) {
  const std::string from = folder_.File("empty");
  const std::string to = folder_.File("copy");
  WriteFile(from, "");
  ASSERT_TRUE(CopyFile(from.c_str(), to.c_str()));
  // Existence is checked separately, as an empty string says nothing about whether the target was
  // made.
  EXPECT_TRUE(FileExists(to.c_str()));
  EXPECT_EQ(ReadFile(to), "");
}

// The first two copies fail at the source, the last two at the target. The closing listing holds
// just what the test made itself, so a failed copy must also clear away any temporary file.
TEST_F(FilesTest, FailedCopyLeavesTheTargetAsItWas) {
  const std::string missing = folder_.File("missing");
  const std::string to = folder_.File("target");
  WriteFile(to, "kept");
  EXPECT_FALSE(CopyFile(missing.c_str(), to.c_str()));
  EXPECT_FALSE(CopyFile(folder_.path().c_str(), to.c_str()));  // a folder is no file to copy
  EXPECT_EQ(ReadFile(to), "kept");

  const std::string from = folder_.File("source");
  WriteFile(from, "data");
  EXPECT_FALSE(CopyFile(from.c_str(), folder_.File("no-such-folder/target").c_str()));
  std::filesystem::create_directory(folder_.File("occupied"));
  EXPECT_FALSE(CopyFile(from.c_str(), folder_.File("occupied").c_str()));
  EXPECT_EQ(Entries(), (std::set<std::string>{"target", "source", "occupied"}));
}

TEST_F(FilesTest, CreationTimeOfANewFileIsNow) {
  const std::time_t before = std::time(nullptr);
  const std::string path = folder_.File("new");
  WriteFile(path, "x");
  const std::time_t after = std::time(nullptr);
  std::time_t created = 0;
  ASSERT_TRUE(FileCreationTime(path.c_str(), &created));
  // File times need not come from the clock time() reads: file systems keep
  // coarser or finer times, and a file server's clock may run a little ahead
  // of ours.
  EXPECT_GE(created, before - 2);
  // With before and after both at 1000, any time from 998 to 1002 passes.
  EXPECT_LE(created, after + 2);
  EXPECT_FALSE(FileCreationTime(folder_.File("missing").c_str(), &created));
}

TEST_F(FilesTest, ReadWriteFileReadsAtOffsetsAndTruncates) {
  const std::string path = folder_.File("index.idx");
  WriteFile(path, "0123456789");
  ReadWriteFile file;
  ASSERT_TRUE(file.Open(path.c_str()));
  EXPECT_TRUE(file.IsOpen());
  uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, 10u);

  char buffer[8] = {};
  EXPECT_EQ(file.ReadAt(2, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  EXPECT_EQ(file.ReadAt(7, buffer, 8), 3);  // short read at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  // Offset 10 is exactly the end of the 10-byte file: that is a read of 0 bytes, distinct from the
  // -1 that reports an error.
  EXPECT_EQ(file.ReadAt(10, buffer, 8), 0);
  EXPECT_EQ(file.ReadAt(0, nullptr, 8), -1);

  ASSERT_TRUE(file.Truncate(4));
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, 4u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  // Read again by path after closing, to show that the cut reached the file and not just the
  // handle's idea of its size.
  EXPECT_EQ(ReadFile(path), "0123");
}

// Failed opens must leave the object closed, with its operations reporting failure, and still
// usable: the same object opens a real file further down.
TEST_F(FilesTest, ReadWriteFileErrors) {
  ReadWriteFile file;
  EXPECT_FALSE(file.Open(folder_.File("missing").c_str()));
  EXPECT_FALSE(file.OpenForReading(folder_.File("missing").c_str()));
  EXPECT_FALSE(file.Open(nullptr));
  EXPECT_FALSE(file.IsOpen());
  char byte = 0;
  uint64_t size = 0;
  EXPECT_EQ(file.ReadAt(0, &byte, 1), -1);
  EXPECT_FALSE(file.Size(&size));
  EXPECT_FALSE(file.Truncate(0));

  const std::string path = folder_.File("read-only");
  WriteFile(path, "abc");
  ASSERT_TRUE(file.OpenForReading(path.c_str()));
  EXPECT_EQ(file.ReadAt(1, &byte, 1), 1);
  EXPECT_EQ(byte, 'b');
  EXPECT_FALSE(file.Truncate(0));  // opened for reading only
  EXPECT_EQ(ReadFile(path), "abc");
}

}  // namespace
}  // namespace platform
