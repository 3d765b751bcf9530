/*
 * Starts and stops the playback library around each test, builds channels whose files are real
 * recordings on disk, and collects what the library sends out. SetUp hands the library the
 * database module and the engine, then registers the window. Results come back on three ways:
 * status callbacks land in reports_, SQL statements are read from the database module, and
 * messages are read from the window. AddChannel stores each record under its channel number, and
 * Record and ListPaths depend on that entry.
 */
#include "tests/playback/playback_fixture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dvr::test {
namespace {

constexpr int kStatementText = 1024;

// The code decides what address points to, a path string or a PlayInfo, so it must be checked
// before the cast. user carries the address of reports_, which stays valid because TearDown closes
// the library before the members are destroyed.
void KeepReport(uintptr_t user, int32_t channel, int32_t code, const void* address) {
  StatusReport report;
  report.channel = channel;
  report.code = code;
  if (code == REWINDLE_STATUS_OPEN_FAILED) {
    report.path = static_cast<const char*>(address);
  } else {
    report.info = *static_cast<const PlayInfo*>(address);
  }
  reinterpret_cast<std::vector<StatusReport>*>(user)->push_back(report);
}

}  // namespace

PlaybackDatabaseClient::PlaybackDatabaseClient() : module_(DVR_TEST_PLAYBACK_DATABASE_PATH) {
  if (module_.handle() == nullptr) throw std::runtime_error(module_.error());
  module_.Require(&reset_, "TestPlaybackDatabase_Reset");
  module_.Require(&count_, "TestPlaybackDatabase_Count");
  module_.Require(&statement_at_, "TestPlaybackDatabase_StatementAt");
  // Must come last, since it calls through reset_, which is null until the first Require.
  Reset();
}

std::vector<std::string> PlaybackDatabaseClient::Statements() const {
  std::vector<std::string> statements;
  char text[kStatementText];
  for (int index = 0; statement_at_(index, text, sizeof text) != 0; ++index) statements.emplace_back(text);
  return statements;
}

void PlaybackTest::SetUp() {
  ASSERT_EQ(PlaybackDllInitail(database_.handle(), engine_.engine()), 1);
  // A failed assertion returns before this line, and TearDown, which still runs, then skips the
  // close.
  started_ = true;
  RegMsgHwnd(window_.handle());
}

void PlaybackTest::TearDown() {
  // Feeding stops and the engine's threads are joined before the close, so none of them is still
  // running when the library shuts down.
  engine_.StopFeeding();
  engine_.JoinEngineThreads();
  if (started_) PlaybackDllClose();
}

int PlaybackTest::AddChannel(const std::vector<std::string>& names, uint8_t stream_type,
                             const std::vector<std::string>& missing, char kind, int download_id) {
  int channel = 0;
  PlaybackChannel* record = PlaybackInitial(static_cast<int>(names.size()), &channel, kind, download_id);
  if (record == nullptr) {
    ADD_FAILURE() << "no free channel";
    return 0;
  }
  FileListNode* node = record->first_node;
  for (const std::string& name : names) {
    const std::string path = Path(name);
    std::strncpy(node->path, path.c_str(), REWINDLE_PATH_BUFFER - 1);
    // A missing name keeps its list entry and lacks only the file.
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) WriteRecording(path, stream_type);
    node = node->next;
  }
  records_.at(static_cast<std::size_t>(channel)) = record;
  return channel;
}

int PlaybackTest::StartChannel(const std::vector<std::string>& names, uint8_t stream_type) {
  const int channel = AddChannel(names, stream_type);
  const int make_audio = 0;
  // EXPECT is used because ASSERT cannot return from a function with a result; the channel is
  // returned even after a failure.
  EXPECT_EQ(PlaybackStart(channel, nullptr, &make_audio, 0, 1), 1);
  return channel;
}

std::string RecordLogMark(const std::string& sql_text, std::size_t path_bytes) {
  const std::string length = std::to_string(path_bytes);
#ifdef _WIN32
  return "UPDATE recordlog SET ErrorMark = 1 WHERE substr(CAST(lower(FileUrl) AS BLOB), 1, " + length +
         ") = CAST(lower('" + sql_text + "') AS BLOB)";
#else
  // The cast to BLOB makes substr count bytes, as path_bytes does, and not characters. For it's
  // the length is 4, though its SQL text it''s has 5.
  return "UPDATE recordlog SET ErrorMark = 1 WHERE substr(CAST(FileUrl AS BLOB), 1, " + length + ") = CAST('" +
         sql_text + "' AS BLOB)";
#endif
}

std::string RecordLogMark(const std::string& path) { return RecordLogMark(path, path.size()); }

std::vector<std::string> PlaybackTest::ListPaths(int channel) const {
  std::vector<std::string> paths;
  const PlaybackChannel* record = Record(channel);
  // Reads the nodes array up to file_count, not the next chain, so a test of the links must follow
  // them itself.
  for (int index = 0; index < record->file_count; ++index) paths.emplace_back(record->nodes[index]->path);
  return paths;
}

void PlaybackTest::RecordStatusReports() {
  const DvrPlayStatusCallbackPair pair{&KeepReport, reinterpret_cast<uintptr_t>(&reports_)};
  PlaybackSetPlayCallback(&pair);
}

std::vector<intptr_t> PlaybackTest::PlaybackMessages(uintptr_t wparam) const {
  std::vector<intptr_t> lparams;
  for (const PostedMessage& message : window_.Messages(REWINDLE_MSG_PLAYBACK, wparam)) lparams.push_back(message.lparam);
  return lparams;
}

}  // namespace dvr::test
