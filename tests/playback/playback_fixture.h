// The fixture of the in-process Rewindle tests: the library started with the
// test playback engine, the test host window registered, the test companion
// library beside the test program, and a DBExecuteSQL that keeps what it
// receives. Recording files are written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewindle.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_playback_database.h"
#include "tests/support/test_playback_engine.h"
#include "tests/support/test_playback_files.h"

namespace dvr::test {

// The statements the test DBExecuteSQL received.
class PlaybackDatabaseClient {
 public:
  PlaybackDatabaseClient();
  void* handle() const { return module_.handle(); }
  void Reset() const { reset_(); }
  std::vector<std::string> Statements() const;

 private:
  LoadedModule module_;
  decltype(&TestPlaybackDatabase_Reset) reset_ = nullptr;
  decltype(&TestPlaybackDatabase_Count) count_ = nullptr;
  decltype(&TestPlaybackDatabase_StatementAt) statement_at_ = nullptr;
};

// One play-status callback call; the PlayInfo is copied for codes 0 and 7.
struct StatusReport {
  int32_t channel = 0;
  int32_t code = 0;
  PlayInfo info{};
  std::string path;  // code 8
};

// The statement that marks the record-log rows whose FileUrl begins with
// the bytes of path (quotes doubled in sql_text, the path as SQL text); on
// Windows both sides are folded to lower case.
std::string RecordLogMark(const std::string& sql_text, std::size_t path_bytes);
// The same for a path without single quotes.
std::string RecordLogMark(const std::string& path);

class PlaybackTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file channel with one list entry per name; each name that is not
  // listed in missing is written as a recording of stream_type.
  int AddChannel(const std::vector<std::string>& names, uint8_t stream_type = kStreamWithoutSound,
                 const std::vector<std::string>& missing = {}, char kind = REWINDLE_KIND_RECORD_LOG,
                 int download_id = 0);
  // AddChannel, then PlaybackStart from the start; fails the test unless a file opened.
  int StartChannel(const std::vector<std::string>& names, uint8_t stream_type = kStreamWithoutSound);
  std::string Path(const std::string& name) const { return folder_.File(name); }
  PlaybackChannel* Record(int channel) const { return records_.at(static_cast<std::size_t>(channel)); }
  // The list's paths, in order.
  std::vector<std::string> ListPaths(int channel) const;
  // Registers the play-status callback that fills reports_.
  void RecordStatusReports();
  // Messages 2030 with wParam, their lParams in order.
  std::vector<intptr_t> PlaybackMessages(uintptr_t wparam) const;

  TemporaryFolder folder_;
  TestPlaybackEngine engine_;
  TestHostWindow window_;
  TestCapturistClient capturist_;
  PlaybackDatabaseClient database_;
  std::vector<PlaybackChannel*> records_ = std::vector<PlaybackChannel*>(REWINDLE_DOWNLOAD_CHANNEL + 1, nullptr);
  std::vector<StatusReport> reports_;
  bool started_ = false;
};

}  // namespace dvr::test
