// A database file damaged outside the library (cut short, or bytes changed)
// leaves the library in a defined state: DBDllInitial returns, the failed
// compaction leaves the file as it was and no scratch file behind, a table
// that lost pages fails to read instead of reading short, and after
// DBDllClose the library opens a sound database again with every row.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/database/system/keepbook_records.h"
#include "tests/database/system/keepbook_system_test.h"

namespace dvr::test {
namespace {

// Enough rows for the download log to span many pages at the end of the file.
constexpr int kCommittedRows = 300;
// SQLCipher's page size; the first page holds the salt and the schema.
constexpr std::size_t kPageSize = 1024;
// A byte inside the first page after the 16-byte salt.
constexpr std::size_t kFirstPageOffset = 200;
// A byte inside the last page.
constexpr std::size_t kFromTheEnd = 500;
constexpr std::size_t kInsidePage = 100;

struct Damage {
  const char* name;
  // Changes the file's bytes.
  std::string (*apply)(const std::string& bytes);
  // The first page is gone or changed: the key cannot be checked, so the
  // library must stay not open.
  bool first_page_lost;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

std::string FlipByte(std::string bytes, std::size_t offset) {
  bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
  return bytes;
}

// Half the file, rounded down to a whole page.
std::size_t HalfOnAPage(std::size_t size) { return size / 2 / kPageSize * kPageSize; }

std::string CutAtHalfOnAPageBoundary(const std::string& bytes) { return bytes.substr(0, HalfOnAPage(bytes.size())); }
std::string CutInsideAPage(const std::string& bytes) {
  return bytes.substr(0, HalfOnAPage(bytes.size()) + kInsidePage);
}
std::string CutInsideTheFirstPage(const std::string& bytes) { return bytes.substr(0, kInsidePage); }
std::string ChangeAByteInTheFirstPage(const std::string& bytes) { return FlipByte(bytes, kFirstPageOffset); }
std::string ChangeAByteInTheLastPage(const std::string& bytes) { return FlipByte(bytes, bytes.size() - kFromTheEnd); }

constexpr Damage kDamages[] = {
    {"CutAtHalfOnAPageBoundary", CutAtHalfOnAPageBoundary, false},
    {"CutInsideAPage", CutInsideAPage, false},
    {"CutInsideTheFirstPage", CutInsideTheFirstPage, true},
    {"ByteChangedInTheFirstPage", ChangeAByteInTheFirstPage, true},
    {"ByteChangedInTheLastPage", ChangeAByteInTheLastPage, false},
};

class DamagedDatabase : public KeepbookSystemTest, public ::testing::WithParamInterface<Damage> {
 protected:
  // Commits kCommittedRows download-log rows through the library, closes it
  // and keeps the sound file's bytes.
  void CommitRows() {
    Initialise();
    ASSERT_TRUE(DatabaseIsOpen());
    for (int row = 0; row < kCommittedRows; ++row) {
      const KeepbookDownloadLog record = DownloadLogRecord("10.4.4.4", "clip-" + std::to_string(row));
      ASSERT_EQ(keepbook_->DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &record), 1) << "row " << row;
    }
    keepbook_->DBDllClose();
    sound_bytes_ = ReadFile(placement_.database);
    ASSERT_GT(sound_bytes_.size(), 4 * kPageSize);
  }

  std::optional<std::vector<std::string>> DownloadRows() const {
    return QueryTexts(keepbook_.exports(), "SELECT * FROM downloadlog ORDER BY ID", "FileUrl");
  }

  std::string sound_bytes_;
};

TEST_P(DamagedDatabase, LeavesADefinedStateAndTheFileAsItWas) {
  const Damage& damage = GetParam();
  CommitRows();
  ASSERT_FALSE(HasFatalFailure());
  const std::string damaged = damage.apply(sound_bytes_);
  WriteFile(placement_.database, damaged);

  Initialise();
  EXPECT_FALSE(std::filesystem::exists(placement_.scratch_path)) << "a failed compaction left its scratch file";
  const std::optional<std::vector<std::string>> rows = DownloadRows();
  if (rows.has_value()) {
    EXPECT_EQ(rows->size(), static_cast<std::size_t>(kCommittedRows)) << "a damaged table read short";
  }
  if (damage.first_page_lost) {
    EXPECT_FALSE(DatabaseIsOpen());
    EXPECT_EQ(keepbook_->DBAddRecord(KEEPBOOK_LOG_LOGIN, "10.4.4.4"), 0);
    EXPECT_EQ(keepbook_->DBExecuteSQL("DELETE FROM downloadlog"), 0);
  }
  keepbook_->DBDllClose();
  EXPECT_EQ(ReadFile(placement_.database), damaged) << "the damaged file was changed";

  // A sound copy opens again with every committed row.
  WriteFile(placement_.database, sound_bytes_);
  Initialise();
  ASSERT_TRUE(DatabaseIsOpen());
  const std::optional<std::vector<std::string>> restored = DownloadRows();
  ASSERT_TRUE(restored.has_value());
  ASSERT_EQ(restored->size(), static_cast<std::size_t>(kCommittedRows));
  EXPECT_EQ(restored->front(), "clip-0");
  EXPECT_EQ(restored->back(), "clip-" + std::to_string(kCommittedRows - 1));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDatabase, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dvr::test
