// A database on a full file system of 1 KiB blocks, where the index of the
// write-ahead log (a mapped file) cannot grow into holes: no signal kills
// the process, writes fail with 0, every row written before reads back
// (also at the next starts on the still full disk, even where the index
// cannot be made at all), and writing resumes once space is freed. The file
// system is an image made and loop-mounted by the test, which needs root;
// without it, or without mkfs and mount, it skips and says why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/database/fixture/database_fixture.h"
#include "tests/database/system/child_process.h"
#include "tests/database/system/database_placement.h"
#include "tests/database/system/keepbook_records.h"
#include "tests/database/system/sql_client.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

constexpr std::uintmax_t kImageBytes = 4 << 20;
// Taken from the free space at first and given back at the end.
constexpr std::uintmax_t kFillerBytes = 512 << 10;
// More rows than the disk holds.
constexpr int kMostRows = 20000;
constexpr int kFailedWritesTried = 3;

// The first of paths that exists; empty when none does.
std::string FirstExisting(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// A file system image of 1 KiB blocks mounted on a folder while the object
// lives. ok() false with the reason when it cannot be.
class MountedImage {
 public:
  MountedImage(const std::string& folder, const std::string& type) : mount_point_(folder + "/mounted") {
    if (geteuid() != 0) {
      reason_ = "mounting a file system image needs root";
      return;
    }
    const std::string mkfs = FirstExisting({"/usr/sbin/mkfs." + type, "/sbin/mkfs." + type});
    mount_ = FirstExisting({"/usr/bin/mount", "/bin/mount"});
    umount_ = FirstExisting({"/usr/bin/umount", "/bin/umount"});
    if (mkfs.empty() || mount_.empty() || umount_.empty()) {
      reason_ = "mkfs." + type + ", mount or umount is missing";
      return;
    }
    const std::string image = folder + "/disk.img";
    std::ofstream(image).close();
    std::filesystem::resize_file(image, kImageBytes);
    // No blocks reserved: root may use them, and "full" must mean full.
    const ProgramResult made = RunProgram({mkfs, "-q", "-F", "-b", "1024", "-m", "0", image}, "");
    if (made.status != 0) {
      reason_ = "mkfs." + type + " failed: " + made.output;
      return;
    }
    std::filesystem::create_directory(mount_point_);
    const ProgramResult mounted = RunProgram({mount_, "-o", "loop", image, mount_point_}, "");
    if (mounted.status != 0) {
      reason_ = "cannot loop-mount an image here: " + mounted.output;
      return;
    }
    mounted_ = true;
  }
  ~MountedImage() {
    if (mounted_) {
      EXPECT_EQ(RunProgram({umount_, mount_point_}, "").status, 0) << "cannot unmount " << mount_point_;
    }
  }
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  bool ok() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return mount_point_; }

 private:
  std::string mount_point_;
  std::string mount_;
  std::string umount_;
  std::string reason_;
  bool mounted_ = false;
};

int AddRow(int row) {
  const KeepbookDownloadLog record = DownloadLogRecord("10.0.0.7", "row-" + std::to_string(row));
  return DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &record);
}

// The number of rows as the library's cursor counts them; -1 when the
// database cannot be read.
int StoredRows() {
  const int rows = DBOpenTable("SELECT * FROM downloadlog");
  DBCloseTable();
  return rows;
}

// Writes into a new file at path until the disk takes no more.
void FillUp(const std::string& path) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0) << path;
  const std::array<char, 1024> block{};
  while (write(file, block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(errno, ENOSPC);
  close(file);
}

// Everything the process does on the full disk; run in a child of its own,
// so that a signal ends only the child. Its failures are reported as they
// happen; its exit status is 1 when there were any.
[[noreturn]] void WriteUntilFullAndBack(const DatabasePlacement& placement, const std::string& filler) {
  DBDllInitial(placement.folder.c_str(), placement.database.c_str());
  int written = 0;
  while (written < kMostRows && AddRow(written) == 1) ++written;
  EXPECT_GT(written, 0);
  EXPECT_LT(written, kMostRows) << "the disk never filled";
  for (int attempt = 0; attempt < kFailedWritesTried; ++attempt) EXPECT_EQ(AddRow(written + attempt), 0);
  EXPECT_EQ(StoredRows(), written);
  DBDllClose();

  // The next start on the still full disk, whose log's index must grow
  // again into blocks given back a moment before.
  DBDllInitial(placement.folder.c_str(), placement.database.c_str());
  EXPECT_EQ(StoredRows(), written) << "the rows written before must read back";
  EXPECT_EQ(AddRow(written), 0) << "the disk is still full";
  DBDllClose();

  // A start where the index cannot be made at all: no index file (as after
  // the database was copied with its log), and not one block free.
  std::filesystem::remove(placement.database + "-shm");
  const std::string last_blocks = filler + "-last";
  FillUp(last_blocks);
  DBDllInitial(placement.folder.c_str(), placement.database.c_str());
  EXPECT_EQ(StoredRows(), written) << "the rows written before must read back without an index file";
  EXPECT_EQ(AddRow(written), 0) << "the disk is still full";

  for (const std::string& freed : {filler, last_blocks}) {
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(freed, error)) << error.message();
  }
  EXPECT_EQ(AddRow(written), 1) << "writing must resume once space is freed";
  EXPECT_EQ(StoredRows(), written + 1);
  DBDllClose();
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

class FullDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(FullDisk, NoSignalWritesFailAndEveryRowReadsBack) {
  const TemporaryFolder folder;
  const MountedImage disk(folder.path(), GetParam());
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  const std::optional<DatabasePlacement> placement = PlaceDatabase(disk.path(), "DvrData.mdb");
  ASSERT_TRUE(placement.has_value());
  MakeDatabase(placement->database);
  const std::string filler = disk.path() + "/filler";
  std::ofstream(filler) << std::string(kFillerBytes, 'f');
  ASSERT_EQ(std::filesystem::file_size(filler), kFillerBytes);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) WriteUntilFullAndBack(*placement, filler);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures above";

  if (!SqlcipherProgram().empty()) {
    // An independent reader finds the file sound once the library closed it.
    const ProgramResult integrity = RunSqlcipher(placement->database, DefaultPassword(), "PRAGMA integrity_check;");
    EXPECT_EQ(SplitLines(integrity.output), std::vector<std::string>{"ok"});
  }
}

INSTANTIATE_TEST_SUITE_P(OneKibibyteBlocks, FullDisk, ::testing::Values("ext2", "ext4"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace dvr::test
