// Rewindle driven as a host drives it: libRewindle.so installed in a folder
// of its own beside a libCapturist.so, loaded with dlopen, every export found
// by name (the decorated ones by their mangled names), the test playback
// engine, and the real libKeepbook.so on a database made from the schema,
// read back through the sqlcipher program and Keepbook's own cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rewindle.h"
#include "tests/database/fixture/database_fixture.h"
#include "tests/database/system/keepbook_host.h"
#include "tests/database/system/sql_client.h"
#include "tests/support/loaded_module.h"
#include "tests/support/rewindle_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_capturist.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_playback_engine.h"
#include "tests/support/test_playback_files.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

// Runs the installed library against a real database file, with just the playback engine, the
// window and the companion replaced by test versions. SetUp connects the parts in the order a host
// has to, and the tests then look at the window's messages, the engine's calls and the database
// rows.
class RewindleHostTest : public testing::Test {
 protected:
  void SetUp() override {
    rewindle_ = std::make_unique<RewindleModule>(REWINDLE_TEST_LIBRARY_PATH, REWINDLE_TEST_CAPTURIST_PATH);
    exports_ = rewindle_->exports();

    ASSERT_TRUE(keepbook_.ok()) << keepbook_.error();
    ASSERT_NE(keepbook_module_.handle(), nullptr) << keepbook_module_.error();
    MakeDatabase(database_path_);
    // Keepbook has its database open before initialize hands its module to Rewindle, so the first
    // statement Rewindle issues already finds a database.
    keepbook_->DBDllInitial((data_.path() + "/").c_str(), database_path_.c_str());
    ASSERT_EQ(exports_.initialize(keepbook_module_.handle(), engine_.engine()), 1);
    exports_.register_window(window_.handle());
    // Set last, because a failed assertion above leaves SetUp early while TearDown still runs;
    // close is then skipped for a library that was not initialized.
    started_ = true;
  }

  void TearDown() override {
    // Rewindle closes first since it was given Keepbook's handle and may still need the database
    // while it shuts down.
    if (started_) exports_.close();
    keepbook_->DBDllClose();
  }

  // A channel of kind over paths (written as recordings unless missing).
  int AddChannel(const std::vector<std::string>& paths, char kind, int download_id,
                 const std::vector<std::string>& missing = {}) {
    int channel = 0;
    PlaybackChannel* record = exports_.allocate(static_cast<int>(paths.size()), &channel, kind, download_id);
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // and 0 returned.
    if (record == nullptr) {
      ADD_FAILURE() << "no channel";
      return 0;
    }
    // Walks the list in step with paths, which relies on allocate having made a node for each of
    // the paths.size() files asked for.
    FileListNode* node = record->first_node;
    for (const std::string& path : paths) {
      std::strncpy(node->path, path.c_str(), REWINDLE_PATH_BUFFER - 1);
      // A missing path still gets its list node but no file on disk, so starting the channel runs
      // into a recording that isn't there.
      if (std::find(missing.begin(), missing.end(), path) == missing.end()) WriteRecording(path, kStreamWithoutSound);
      node = node->next;
    }
    return channel;
  }

  // The rows of the sqlcipher program's answer to statement, one a line.
  std::vector<std::string> SqlcipherRows(const std::string& statement) const {
    // The placeholder row equals no expected answer, so a machine without the program fails the
    // comparison instead of passing it unchecked.
    if (SqlcipherProgram().empty()) return {"no sqlcipher program"};
    const ProgramResult result = RunSqlcipher(database_path_, DefaultPassword(), statement);
    EXPECT_EQ(result.status, 0) << result.output;
    return SplitLines(result.output);
  }

  // Binds the path as a parameter, so quotes, percent signs and underscores reach the table
  // unchanged. The connection closes on return, before Rewindle writes to the same database.
  void InsertRecordLog(int id, const std::string& path) const {
    RawDatabase raw(database_path_);
    ASSERT_TRUE(raw.Execute("INSERT INTO recordlog (ID, IP, FileURL, ErrorMark) VALUES (?, '10.0.0.1', ?, 0)",
                            {std::to_string(id), path}));
  }

  // Declared first and so destroyed last: database_path_ is built from it, and the folder outlives
  // the libraries that have files open in it.
  TemporaryFolder data_;
  const std::string database_path_ = data_.File("DvrData.mdb");
  std::unique_ptr<RewindleModule> rewindle_;
  RewindleExports exports_;
  KeepbookHost keepbook_{KeepbookLibraryPath()};
  LoadedModule keepbook_module_{KeepbookLibraryPath()};
  TestPlaybackEngine engine_;
  TestHostWindow window_;
  bool started_ = false;
};

TEST_F(RewindleHostTest, MarkersAndEntryPoints) {
  EXPECT_EQ(exports_.marker_function(), 42);
  EXPECT_EQ(*exports_.marker_value, 0);
  // Registration is a result of initialize in SetUp; without it the event reported below would
  // have nowhere to go.
  ASSERT_TRUE(engine_.registered());
  EXPECT_EQ(engine_.ReportEvent(2, 9), 0);
  ASSERT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_ENGINE_EVENT), 1);
  // The channel sits in the upper 16 bits and the event value in the lower: channel 2 with value 9
  // arrives as 131072 + 9 = 131081.
  EXPECT_EQ(window_.Messages()[0].lparam, (2 << 16) | 9);
}

TEST_F(RewindleHostTest, MissingRecordingsMarkExactlyTheirRecordLogRows) {
  // The quote would end an SQL string and the percent sign and underscore are LIKE wildcards, so
  // one path exercises both kinds of escaping.
  const std::string damaged = data_.File("it's 50%_a.kmx");
  InsertRecordLog(1, damaged);
  // A longer path that begins with the damaged one is marked too, since the match is on the
  // beginning of FileURL.
  InsertRecordLog(2, damaged + ".part2");
  InsertRecordLog(3, data_.File("it's 50XXa.kmx"));  // what the wildcards would match unescaped
  InsertRecordLog(4, data_.File("IT'S 50%_A.KMX"));   // LIKE ignores case, as Jet's does
  InsertRecordLog(5, data_.File("other.kmx"));
  const int channel = AddChannel({damaged}, REWINDLE_KIND_RECORD_LOG, 0, {damaged});
  // The start fails because the channel's single file is missing; the rows are marked on the way.
  EXPECT_EQ(exports_.start(channel, nullptr, nullptr, 0, 1), 0);

  const auto marked = QueryIntegers(keepbook_.exports(), "SELECT ID FROM recordlog WHERE ErrorMark = 1 ORDER BY ID", "ID");
  ASSERT_TRUE(marked.has_value());
  EXPECT_EQ(*marked, (std::vector<int>{1, 2, 4}));
  // The same rows are read by a separate program, which proves that the marks reached the database
  // file and are not merely visible on Keepbook's own connection.
  EXPECT_EQ(SqlcipherRows("SELECT ID FROM recordlog WHERE ErrorMark = 1 ORDER BY ID;"),
            (std::vector<std::string>{"1", "2", "4"}));
}

TEST_F(RewindleHostTest, BrokenFileOfADownloadMarksItsDownloadLogRow) {
  {
    // The inner block closes this connection before the channel starts.
    RawDatabase raw(database_path_);
    ASSERT_TRUE(raw.Execute("INSERT INTO downloadlog (ID, IP, FileUrl, Error) VALUES (31, '10.0.0.2', 'x', 0)"));
    ASSERT_TRUE(raw.Execute("INSERT INTO downloadlog (ID, IP, FileUrl, Error) VALUES (32, '10.0.0.2', 'y', 0)"));
  }
  const std::string path = data_.File("o'clock.kmx");
  const int channel = AddChannel({path}, 2, 31);
  ASSERT_EQ(exports_.start(channel, nullptr, nullptr, 0, 1), 1);
  // The file itself exists, so the start succeeded, and it is the reported error that releases the
  // channel and writes the path to row 31. Row 32 proves that the update is limited to the
  // download id the channel was given.
  exports_.handle_error(static_cast<unsigned char>(channel), 4);
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_RELEASED), 1);
  EXPECT_EQ(SqlcipherRows("SELECT ID, Error, ErrorFile FROM downloadlog ORDER BY ID;"),
            (std::vector<std::string>{"31|1|" + path, "32|0|"}));
}

TEST_F(RewindleHostTest, TheCompanionBesideTheLibraryNamesTheFileBeingRecorded) {
  // Loads the copy installed beside the library and not the one it was built from, so that the
  // name set here lands in the same module Rewindle asks.
  LoadedModule companion(rewindle_->InstalledFile(CAPTURIST_FILE_NAME));
  ASSERT_NE(companion.handle(), nullptr) << companion.error();
  const auto set_file_name = companion.FindFunction<decltype(&TestCapturist_SetFileName)>("TestCapturist_SetFileName");
  ASSERT_NE(set_file_name, nullptr);
  const std::string path = data_.File("live.kmx");
  // Has to come before start, since being_recorded is passed to the engine with the open call.
  set_file_name(1, path.c_str());
  const int channel = AddChannel({path}, REWINDLE_KIND_RECORD_LOG, 0);
  ASSERT_EQ(channel, 1);
  ASSERT_EQ(exports_.start(channel, nullptr, nullptr, 0, 1), 1);
  const auto open = engine_.LastCall(PlaybackOperation::kOpenFile, channel);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->open_params.being_recorded, 1);
}

}  // namespace
}  // namespace dvr::test
