// File lists: starting, next and previous with wrap-around, missing and
// refused files, changing files, the list search, and the damaged-file marks.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/playback/playback_fixture.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;
using Names = std::vector<std::string>;

// Tests share one pattern: build a channel with AddChannel or StartChannel, change the record, the
// disk or the engine's answers, make one call, then compare the engine's call log, the list and
// the database statements. The log also holds the calls of the setup, so counts and opened paths
// cover the whole test unless ClearCalls runs just before the step under test.
class FileListTest : public PlaybackTest {
 protected:
  std::vector<std::string> Paths(const Names& names) const {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(Path(name));
    return paths;
  }
  // A channel of two entries of which only entry `filled` is filled in, with
  // the path of a recording called name.
  int ChannelWithAnUnfilledEntry(int filled, const std::string& name) {
    // AddChannel puts a path into every node, so this helper calls PlaybackInitial itself and
    // fills one of two nodes. The other keeps the path it was created with, and `filled` must be 0
    // or 1.
    int channel = 0;
    PlaybackChannel* record = PlaybackInitial(2, &channel, REWINDLE_KIND_RECORD_LOG, 0);
    if (record == nullptr) {
      ADD_FAILURE() << "no free channel";
      return 0;
    }
    WriteRecording(Path(name), kStreamWithoutSound);
    std::strcpy(record->nodes[filled]->path, Path(name).c_str());
    // Record(channel) reads this table, so a channel created outside AddChannel has to be entered
    // by hand.
    records_.at(static_cast<std::size_t>(channel)) = record;
    return channel;
  }
};

TEST_F(FileListTest, NextStopsAtTheLastEntryWithoutWrapAround) {
  const int channel = StartChannel({"a.kmx", "b.kmx"});
  // The value -1 is neither outcome, so a later 0 or 1 proves that the call wrote the flag.
  int at_end = -1;
  EXPECT_EQ(PlaybackPlayNext(channel, 0, &at_end), 1);
  EXPECT_EQ(at_end, 0);
  // One message for the start and the step together: opening a.kmx, the first entry, posted none,
  // and moving on to b.kmx posted one.
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_FILE_CHANGED), (std::vector<intptr_t>{channel}));
  engine_.ClearCalls();
  EXPECT_EQ(PlaybackPlayNext(channel, 0, &at_end), 0);
  EXPECT_EQ(at_end, 1);
  EXPECT_EQ(engine_.Count(Op::kCloseFile), 0) << "the open file keeps playing";
  EXPECT_EQ(Record(channel)->opened, 1);
  // The end-of-list flag is optional; a null pointer must leave the result the same.
  EXPECT_EQ(PlaybackPlayNext(channel, 0, nullptr), 0);
}

TEST_F(FileListTest, NextWrapsAroundToTheFirstEntry) {
  const int channel = StartChannel({"a.kmx", "b.kmx"});
  Record(channel)->wrap_around = 1;
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  // The start opens entry 0, the first step entry 1, and the second step wraps to entry 0. That
  // makes three opens but two closes, since the last file stays open.
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"a.kmx", "b.kmx", "a.kmx"}));
  EXPECT_EQ(engine_.Count(Op::kCloseFile, channel), 2);
  EXPECT_EQ(Record(channel)->current_index, 0);
}

TEST_F(FileListTest, NextRemovesMissingFilesAndMarksThem) {
  // b.kmx gets a list entry but no file on disk, so the step away from a.kmx meets it first.
  const int channel = AddChannel({"a.kmx", "b.kmx", "c.kmx", "d.kmx"}, kStreamWithoutSound, {"b.kmx"});
  const int make_audio = 0;
  ASSERT_EQ(PlaybackStart(channel, nullptr, &make_audio, 0, 1), 1);
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"a.kmx", "c.kmx"}));
  EXPECT_EQ(ListPaths(channel), Paths({"a.kmx", "c.kmx", "d.kmx"}));
  // Removing entry 1 moves c.kmx from index 2 to 1 and d.kmx from 3 to 2, so the file just opened
  // sits at index 1 although it was third in the list.
  EXPECT_EQ(Record(channel)->current_index, 1);
  // The list is held twice, as the nodes array and as a chain of next pointers. A removal must
  // close the gap in both: the freed last slot becomes null, last_node ends the chain, and
  // nodes[1] links to nodes[2].
  EXPECT_EQ(Record(channel)->nodes[3], nullptr);
  EXPECT_EQ(Record(channel)->last_node->next, nullptr);
  EXPECT_EQ(Record(channel)->nodes[1]->next, Record(channel)->nodes[2]);
  EXPECT_EQ(database_.Statements(), (std::vector<std::string>{RecordLogMark(Path("b.kmx"))}));
}

TEST_F(FileListTest, RefusedFilesStayInTheListAndAreReported) {
  RecordStatusReports();
  const int channel = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
  // The refusal is set after the start. The file exists on disk, so this is an open failure and
  // not a missing file: the entry stays, and the failure is both reported and marked.
  engine_.SetOpenResult(Path("b.kmx"), 0);
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  EXPECT_EQ(ListPaths(channel), Paths({"a.kmx", "b.kmx", "c.kmx"}));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].code, REWINDLE_STATUS_OPEN_FAILED);
  EXPECT_EQ(reports_[0].channel, channel);
  EXPECT_EQ(reports_[0].path, Path("b.kmx"));
  EXPECT_EQ(database_.Statements(), (std::vector<std::string>{RecordLogMark(Path("b.kmx"))}));
}

TEST_F(FileListTest, WrapAroundTriesEveryEntryOnce) {
  const int channel = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
  Record(channel)->wrap_around = 1;
  // Every open fails from here on. This has to come after StartChannel, which expects its own open
  // to succeed.
  engine_.SetResult(Op::kOpenFile, 0);
  engine_.ClearCalls();
  int at_end = -1;
  EXPECT_EQ(PlaybackPlayNext(channel, 0, &at_end), 0);
  // With wrap-around the list has no end to reach, so a walk in which everything fails still
  // reports 0 here.
  EXPECT_EQ(at_end, 0);
  // The walk begins after the current entry and finishes with a.kmx, the file it left, so three
  // entries give three attempts.
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"b.kmx", "c.kmx", "a.kmx"}));
}

TEST_F(FileListTest, WrapAroundCountsARemovedEntryOnce) {
  const int channel = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  // Playback now stands on c.kmx at index 2, so the next step wraps to index 0, where a.kmx is
  // about to be missing.
  Record(channel)->wrap_around = 1;
  ASSERT_TRUE(platform::DeleteFile(Path("a.kmx").c_str()));
  engine_.SetOpenResult(Path("b.kmx"), 0);
  engine_.SetOpenResult(Path("c.kmx"), 0);
  engine_.ClearCalls();
  EXPECT_EQ(PlaybackPlayNext(channel, 0, nullptr), 0);
  // Three entries allow three tries: a.kmx is removed, b.kmx and c.kmx are refused. If the removal
  // did not count as a try, the walk could come round to b.kmx a second time.
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"b.kmx", "c.kmx"})) << "each remaining entry is tried once";
  EXPECT_EQ(ListPaths(channel), Paths({"b.kmx", "c.kmx"}));
}

// After a walk that opened nothing, the current index and the current path
// name the same entry, and PlaybackStart without from-start opens it.
struct FailedWalkCase {
  // Also used as the suffix of the test name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  int nexts_before;  // PlaybackPlayNext calls before the walk
  bool wrap_around;
  bool backward;     // the walk is PlaybackPlayLast
  // Files that exist but that the engine will not open; their entries stay in the list.
  Names refused;
  // Files taken from disk after the start; the walk removes their entries.
  Names deleted;
  // The expected current index after the walk, counted in the list as it is once the removals are
  // done.
  int index;
  // The name of the entry at that index. In each row it is also a refused file, which is why the
  // test allows it again before the second start.
  const char* settled;
};

// In the second row the walk leaves a.kmx, b.kmx is refused and c.kmx is removed; the list is then
// a, b, and the index must be 1, not the vanished 2. In the third row playback stands on c.kmx and
// goes back: b.kmx is refused, a.kmx is removed, the list becomes b, c, and b.kmx has moved from
// index 1 to 0.
const FailedWalkCase kFailedWalkCases[] = {
    {"WrapAroundEndsOnTheFileItLeft", 0, true, false, {"a.kmx", "b.kmx", "c.kmx"}, {}, 0, "a.kmx"},
    {"RemovedLastEntryLeavesTheIndexInTheList", 0, false, false, {"b.kmx"}, {"c.kmx"}, 1, "b.kmx"},
    {"RemovedFirstEntryGoingBack", 2, false, true, {"b.kmx"}, {"a.kmx"}, 0, "b.kmx"},
    {"EveryEntryFailsGoingBackWithWrapAround", 0, true, true, {"a.kmx", "b.kmx", "c.kmx"}, {}, 0, "a.kmx"},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// FailedWalkCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailedWalkCase& c, std::ostream* out) { *out << c.name; }

class FailedWalkTest : public FileListTest, public testing::WithParamInterface<FailedWalkCase> {};

TEST_P(FailedWalkTest, IndexAndPathAgree) {
  const FailedWalkCase& row = GetParam();
  const int channel = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
  // These steps must succeed, so they run before any file is refused or deleted.
  for (int call = 0; call < row.nexts_before; ++call) ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  Record(channel)->wrap_around = row.wrap_around ? 1 : 0;
  for (const std::string& name : row.refused) engine_.SetOpenResult(Path(name), 0);
  for (const std::string& name : row.deleted) ASSERT_TRUE(platform::DeleteFile(Path(name).c_str()));
  EXPECT_EQ(row.backward ? PlaybackPlayLast(channel, nullptr) : PlaybackPlayNext(channel, 0, nullptr), 0);
  EXPECT_EQ(Record(channel)->current_index, row.index);
  EXPECT_STREQ(PlaybackGetFileName(channel), Path(row.settled).c_str());

  engine_.SetOpenResult(Path(row.settled), 1);
  engine_.ClearCalls();
  // The last argument is from-start. With 0 the start resumes at the current entry, so the single
  // path opened shows which entry the failed walk settled on.
  EXPECT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({row.settled}));
}

INSTANTIATE_TEST_SUITE_P(Walks, FailedWalkTest, testing::ValuesIn(kFailedWalkCases),
                         [](const testing::TestParamInfo<FailedWalkCase>& info) { return info.param.name; });

TEST_F(FileListTest, StartSkipsAMissingFirstFile) {
  const int channel = AddChannel({"a.kmx", "b.kmx"}, kStreamWithoutSound, {"a.kmx"});
  const int make_audio = 0;
  ASSERT_EQ(PlaybackStart(channel, nullptr, &make_audio, 0, 1), 1);
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"b.kmx"}));
  // A start that ends on a later entry announces the change of file, unlike a start that opens the
  // first entry.
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_FILE_CHANGED), (std::vector<intptr_t>{channel}));
  EXPECT_EQ(database_.Statements(), (std::vector<std::string>{RecordLogMark(Path("a.kmx"))}));
  EXPECT_EQ(Record(channel)->displayed, 1);
  EXPECT_EQ(Record(channel)->auto_advance, 1);
}

TEST_F(FileListTest, StartWithoutAPlayableFileReleasesTheChannel) {
  const int empty = AddChannel({});
  // A start fails in both halves of this test, but an empty list keeps its channel, while a list
  // whose files are all missing gives it up.
  EXPECT_EQ(PlaybackStart(empty, nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(PlaybackGetCount(), 1) << "an empty list leaves the channel allocated";

  const int channel = AddChannel({"a.kmx", "b.kmx"}, kStreamWithoutSound, {"a.kmx", "b.kmx"});
  EXPECT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(PlaybackGetFileName(channel), nullptr);
  // The one channel left is the empty one from above; the second has been released.
  EXPECT_EQ(PlaybackGetCount(), 1);
  EXPECT_EQ(engine_.Count(Op::kOpenFile), 0);
}

TEST_F(FileListTest, LastWalksBackAndRemovesMissingFiles) {
  const int channel = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  ASSERT_TRUE(platform::DeleteFile(Path("b.kmx").c_str()));
  // Rewinding before the step back lets the test see that the direction is handed on to the next
  // file.
  ASSERT_EQ(PlaybackRewind(channel), 1);
  engine_.ClearCalls();
  int at_start = -1;
  ASSERT_EQ(PlaybackPlayLast(channel, &at_start), 1);
  EXPECT_EQ(at_start, 0);
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"a.kmx"}));
  const auto open = engine_.LastCall(Op::kOpenFile, channel);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->arguments[0], 0) << "opened without reset";
  EXPECT_EQ(open->open_params.backward, 1) << "the rewind continues";
  EXPECT_EQ(ListPaths(channel), Paths({"a.kmx", "c.kmx"}));

  EXPECT_EQ(PlaybackPlayLast(channel, &at_start), 0);
  EXPECT_EQ(at_start, 1);
  Record(channel)->wrap_around = 1;
  ASSERT_EQ(PlaybackPlayLast(channel, &at_start), 1);
  // The list is now a, c, so wrapping back from index 0 lands on index 1 and not on 2, where c.kmx
  // stood at first.
  EXPECT_EQ(Record(channel)->current_index, 1);
  EXPECT_STREQ(PlaybackGetFileName(channel), Path("c.kmx").c_str());
}

TEST_F(FileListTest, ChangeFileFindsThePathInTheList) {
  const int channel = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
  int failed = -1;
  EXPECT_EQ(PlaybackChangeFile(channel, Path("a.kmx").c_str(), &failed), 0) << "already the current file";
  EXPECT_EQ(engine_.Count(Op::kCloseFile), 0);

  // Only the file name is in upper case; the search must match it to c.kmx regardless of case.
  std::string upper = Path("C.KMX");
  EXPECT_EQ(PlaybackChangeFile(channel, upper.c_str(), &failed), 1);
  EXPECT_EQ(failed, 0);
  EXPECT_STREQ(PlaybackGetFileName(channel), Path("c.kmx").c_str());
  // Choosing a file by hand turns off the automatic advance that a start turns on.
  EXPECT_EQ(Record(channel)->auto_advance, 0);
  EXPECT_EQ(engine_.Count(Op::kCloseFile, channel), 1);

  EXPECT_EQ(PlaybackChangeFile(channel, Path("z.kmx").c_str(), &failed), 0);
  EXPECT_EQ(engine_.Count(Op::kCloseFile, channel), 2) << "the file is closed even so";
  EXPECT_EQ(Record(channel)->opened, 0);

  engine_.SetOpenResult(Path("b.kmx"), 0);
  // The result 1 says that the path was found in the list, not that it plays; the separate flag
  // tells of the failed open.
  EXPECT_EQ(PlaybackChangeFile(channel, Path("b.kmx").c_str(), &failed), 1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(PlaybackGetFileName(channel), nullptr) << "the channel was released";
  EXPECT_EQ(PlaybackChangeFile(REWINDLE_DOWNLOAD_CHANNEL, "x", &failed), 0);
}

TEST_F(FileListTest, ChangeFileNeverMatchesAnUnfilledEntry) {
  const int channel = ChannelWithAnUnfilledEntry(0, "a.kmx");
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
  int failed = -1;
  // Entry 1 has an empty path, so a plain comparison would find it equal to the empty string and
  // try to open it. The untouched -1 shows that the call stopped before any open.
  EXPECT_EQ(PlaybackChangeFile(channel, "", &failed), 0);
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(Record(channel)->current_index, 0);
  EXPECT_EQ(PlaybackGetCount(), 1) << "the channel is not released";
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"a.kmx"}));
}

// A start on a channel whose file is open closes that file on the engine
// before it opens the next, every time.
TEST_F(FileListTest, StartOnAnOpenChannelClosesItsFileFirst) {
  const int channel = StartChannel({"a.kmx", "b.kmx"});
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  engine_.ClearCalls();
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
  // The first start goes from b.kmx back to the beginning; this one stays on the current entry and
  // reopens a.kmx, so the same file is closed and opened again.
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 0), 1);
  std::vector<std::pair<Op, std::string>> calls;
  for (const PlaybackEngineCall& call : engine_.Calls()) {
    if (call.channel != channel) continue;
    if (call.operation == Op::kCloseFile) calls.emplace_back(call.operation, "");
    if (call.operation == Op::kOpenFile) calls.emplace_back(call.operation, call.open_params.path);
  }
  EXPECT_EQ(calls, (std::vector<std::pair<Op, std::string>>{{Op::kCloseFile, ""},
                                                             {Op::kOpenFile, Path("a.kmx")},
                                                             {Op::kCloseFile, ""},
                                                             {Op::kOpenFile, Path("a.kmx")}}));
  EXPECT_EQ(Record(channel)->opened, 1);
}

// Without an engine no file can be played, which says nothing of the files:
// neither a healthy one nor a missing one is marked.
TEST_F(FileListTest, WithoutAnEngineNoFileIsMarked) {
  PlaybackDllClose();
  // TearDown closes the library only while started_ is true. Clearing it here prevents a second
  // close if the assertion on the next start ends the test.
  started_ = false;
  ASSERT_EQ(PlaybackDllInitail(database_.handle(), nullptr), 1);
  started_ = true;
  RecordStatusReports();
  const int channel = AddChannel({"a.kmx", "b.kmx"}, kStreamWithoutSound, {"b.kmx"});
  EXPECT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 0);
  EXPECT_TRUE(database_.Statements().empty());
  ASSERT_EQ(reports_.size(), 1u) << "the failed open is still reported";
  EXPECT_EQ(reports_[0].code, REWINDLE_STATUS_OPEN_FAILED);
  // The report names a.kmx alone; the missing b.kmx produces none.
  EXPECT_EQ(reports_[0].path, Path("a.kmx"));
}

TEST_F(FileListTest, IsFileInListMatchesEntriesThatBeginThePath) {
  // An entry matches when it is a prefix of the path asked for, so the entry "a" covers a_1.kmx,
  // while b.kmx is matched in full and in any case.
  const int channel = AddChannel({"a", "b.kmx"});
  int unfilled = 0;
  // This channel has two unfilled entries. An empty string is a prefix of every path, so unless
  // such entries are skipped, c.kmx would be found.
  ASSERT_NE(PlaybackInitial(2, &unfilled, 1, 0), nullptr);
  EXPECT_EQ(PlaybackIsFileInList(Path("a_1.kmx").c_str()), 1);
  EXPECT_EQ(PlaybackIsFileInList(Path("B.KMX").c_str()), 1);
  EXPECT_EQ(PlaybackIsFileInList(Path("c.kmx").c_str()), 0) << "empty entries name no file";
  PlaybackStop(channel, 1);
  EXPECT_EQ(PlaybackIsFileInList(Path("a_1.kmx").c_str()), 0);
  EXPECT_EQ(PlaybackIsFileInList(nullptr), 0);
}

TEST_F(FileListTest, IsFileInListReachesChannelsAboveAReleasedOne) {
  AddChannel({"a.kmx"});
  const int released = AddChannel({"b.kmx"});
  AddChannel({"c.kmx"});
  // The middle of three channels goes away, leaving a count of 2. A search that stopped at the
  // count or at the first free slot would never reach c.kmx.
  PlaybackStop(released, 1);
  EXPECT_EQ(PlaybackGetCount(), 2);
  EXPECT_EQ(PlaybackIsFileInList(Path("c.kmx").c_str()), 1);
  EXPECT_EQ(PlaybackIsFileInList(Path("b.kmx").c_str()), 0);
}

TEST_F(FileListTest, FilesWithSoundClaimTheAudioOnlyWhenAllowed) {
  const int first = StartChannel({"a.kmx"}, kStreamWithSound);
  auto open = engine_.LastCall(Op::kOpenFile, first);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->open_params.sound, 2) << "not yet the audio channel when the file is opened";
  EXPECT_EQ(open->open_params.one, 1);
  EXPECT_EQ(Record(first)->has_sound, 1);
  EXPECT_EQ(Record(first)->no_sound, 0);

  const int second = AddChannel({"b.kmx"}, kStreamWithSound);
  const int make_audio = 1;
  // StartChannel passes 0 for make_audio, so this case calls PlaybackStart itself to pass 1 and
  // have the file opened with its sound on.
  ASSERT_EQ(PlaybackStart(second, nullptr, &make_audio, 0, 1), 1);
  open = engine_.LastCall(Op::kOpenFile, second);
  EXPECT_EQ(open->open_params.sound, 1);

  // The second argument is the audio switch. Once it is off, make_audio no longer has an effect.
  PlaybackSwitchAudio(0, 0, 0);
  const int third = AddChannel({"c.kmx"}, kStreamWithSound);
  ASSERT_EQ(PlaybackStart(third, nullptr, &make_audio, 0, 1), 1);
  EXPECT_EQ(engine_.LastCall(Op::kOpenFile, third)->open_params.sound, 2) << "the audio switch is off";

  const int silent = StartChannel({"d.kmx"}, kStreamWithoutSound);
  EXPECT_EQ(engine_.LastCall(Op::kOpenFile, silent)->open_params.sound, 2);
  EXPECT_EQ(PlaybackbHasAudio(silent), 0);
}

// An open file with sound takes the audio channel only while the audio
// switch is on: switching the sound of that channel off then tells the engine.
TEST_F(FileListTest, TheAudioSwitchDecidesWhetherAnOpenTakesTheAudioChannel) {
  for (const int audio_switch : {1, 0}) {
    SCOPED_TRACE(audio_switch);
    PlaybackSwitchAudio(0, audio_switch, 0);
    const int channel = AddChannel({"a.kmx"}, kStreamWithSound);
    ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
    engine_.ClearCalls();
    PlaybackSwitchAudio(static_cast<uint8_t>(channel), 0, 0);
    // The expected count equals the switch: one display call when the open took the audio channel,
    // none when it did not.
    EXPECT_EQ(engine_.Count(Op::kDisplay, channel), audio_switch);
    PlaybackStop(channel, 1);
  }
}

TEST_F(FileListTest, FilesBeingRecordedAreFlaggedAndTakeNoRange) {
  const int channel = AddChannel({"rec.kmx"});
  // A time range normally needs an index file, and none is written here, so the start can succeed
  // only if the range is dropped for a file still being recorded.
  Record(channel)->time_range = 1;
  const std::string prefix = Path("REC");
  // The capturist names the recording by a prefix without extension and in other case, yet rec.kmx
  // must be recognised.
  capturist_.SetFileName(channel, prefix.c_str());
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1) << "no index file is needed";
  const auto open = engine_.LastCall(Op::kOpenFile, channel);
  EXPECT_EQ(open->open_params.being_recorded, 1);
  EXPECT_GE(capturist_.GetFileNameCount(), 1);

  capturist_.SetFileName(channel, Path("other").c_str());
  // The second argument 0 stops playback but keeps the channel and its record, which the next
  // lines still use; 1 would release it.
  PlaybackStop(channel, 0);
  Record(channel)->opened = 0;
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 0) << "now the missing index fails the open";
}

TEST_F(FileListTest, MarksOfTheDownloadLogAndOverlongStatements) {
  // Kind 2 with download id 31: the mark goes to the download log by ID, and the path is only
  // stored there, with its quote doubled.
  const int channel = AddChannel({"it's.kmx"}, kStreamWithoutSound, {"it's.kmx"}, 2, 31);
  EXPECT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(database_.Statements(),
            (std::vector<std::string>{"UPDATE downloadlog SET Error = 1, ErrorFile = '" + folder_.path() +
                                      "/it''s.kmx' WHERE ID = 31"}));
  database_.Reset();
  // Each quote is doubled in SQL, so this name of 234 bytes grows to 464 before the folder and the
  // statement text are added.
  const std::string long_name = std::string(230, '\'') + ".kmx";
  const int overlong = AddChannel({long_name}, kStreamWithoutSound, {long_name});
  EXPECT_EQ(PlaybackStart(overlong, nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(database_.Statements().empty()) << "a statement longer than its buffer is not sent";
}

TEST_F(FileListTest, UnfilledEntriesAreSkippedWithoutAMark) {
  const int channel = ChannelWithAnUnfilledEntry(1, "b.kmx");
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
  EXPECT_EQ(engine_.OpenedPaths(channel), Paths({"b.kmx"}));
  // The mark compares as many leading bytes as the path has; with zero bytes both sides are empty
  // and equal.
  EXPECT_TRUE(database_.Statements().empty()) << "an empty path would mark every row";
}

TEST_F(FileListTest, QuotesAndWildcardsOfThePathEnterTheMarkAsTheyAre) {
  const std::string name = "50%_off!'s.kmx";
  const int channel = AddChannel({name}, kStreamWithoutSound, {name});
  EXPECT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 0), 0);
  // The mark compares bytes instead of using LIKE, so % and _ need no escape. The length counts
  // the path with its single quote, while the SQL text holds two and is one byte longer.
  EXPECT_EQ(database_.Statements(), (std::vector<std::string>{RecordLogMark(folder_.path() + "/50%_off!''s.kmx",
                                                                            Path(name).size())}));
}

}  // namespace
}  // namespace dvr::test
