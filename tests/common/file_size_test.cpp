// FileSize of real files in a temporary folder.
#include "common/file_size.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "tests/support/temporary_folder.h"

namespace dvr {
namespace {

// The 1 is widened before the shift, since shifting a 32-bit value by 32 is undefined.
constexpr uint64_t kFourGiB = uint64_t{1} << 32;

TEST(FileSizeTest, SizesOfOrdinaryFiles) {
  test::TemporaryFolder folder;
  const std::string empty = folder.File("empty.kmx");
  const std::string small = folder.File("small.kmx");
  test::WriteFile(empty, "");
  // Both sizes are far below the 32-bit limit, so they must come back exactly.
  test::WriteFile(small, std::string(1023, 'k'));
  EXPECT_EQ(FileSize(empty.c_str()), 0u);
  EXPECT_EQ(FileSize(small.c_str()), 1023u);
}

// Failure has no result of its own: a missing file, a missing parent folder, an empty path and a
// null path give 0, just like an empty file. A caller cannot tell these apart by the size.
TEST(FileSizeTest, FilesThatCannotBeExaminedGiveZero) {
  test::TemporaryFolder folder;
  EXPECT_EQ(FileSize(folder.File("missing.kmx").c_str()), 0u);
  EXPECT_EQ(FileSize(folder.File("no/such/folder.kmx").c_str()), 0u);
  EXPECT_EQ(FileSize(""), 0u);
  EXPECT_EQ(FileSize(nullptr), 0u);
}

// Sizes that do not fit in 32 bits saturate: the low 32 bits of 4 GiB + 10
// would read as a 10-byte file.
TEST(FileSizeTest, SizesOf4GiBAndMoreSaturate) {
  test::TemporaryFolder folder;
  struct Case {
    uint64_t size;
    uint32_t expected;
  };
  // 4 GiB - 1 is the largest 32-bit value and still exact. The same result therefore means "this
  // size or more".
  constexpr Case kCases[] = {
      {kFourGiB - 1, std::numeric_limits<uint32_t>::max()},
      {kFourGiB, std::numeric_limits<uint32_t>::max()},
      {kFourGiB + 10, std::numeric_limits<uint32_t>::max()},
      {kFourGiB * 3 + 1, std::numeric_limits<uint32_t>::max()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    const std::string path = folder.File("large.kmx");
    // resize_file works only on an existing file, so it has to be created first.
    test::WriteFile(path, "");
    std::error_code error;
    std::filesystem::resize_file(path, c.size, error);  // sparse: no disk space used
    // The error_code overload reports failure without throwing. A file system without room for
    // such sizes skips the rest of the test and does not fail it.
    if (error) {
      GTEST_SKIP() << "the temporary folder's file system cannot hold a sparse file of " << c.size
                   << " bytes: " << error.message();
    }
    EXPECT_EQ(FileSize(path.c_str()), c.expected);
  }
}

}  // namespace
}  // namespace dvr
