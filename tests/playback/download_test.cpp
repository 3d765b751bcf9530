// The download channel: start, group path, status texts and repair progress.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "playback/download.h"
#include "tests/playback/playback_fixture.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;

// Covers the download channel from the start request to the messages its host window receives. The
// engine's progress comes in as text: Status sends it as event 5 of the download channel and
// Repair as event 6 of the repair source. The library parses the lines into a DownloadInfo record
// and posts a message whose lparam PostedInfo turns back into a record. Results 4 and 5 post an
// allocated copy that the receiver must free, while 2 and 6 post the library's own record, which
// must not be freed.
DownloadRequest RequestFor(const char* destination, uint8_t with_sound = 0) {
  DownloadRequest request{};
  std::strcpy(request.destination_path, destination);
  request.with_sound = with_sound;
  return request;
}

class DownloadTest : public PlaybackTest {
 protected:
  void Status(const std::string& text) { engine_.ReportEvent(REWINDLE_DOWNLOAD_CHANNEL, 5, text.c_str()); }
  void Repair(const std::string& text) { engine_.ReportEvent(REWINDLE_REPAIR_SOURCE, 6, text.c_str()); }
  // The index counts download messages alone, so a disk-full message in between does not shift it.
  // A record that belongs to the library shows its present content, not what it held when the
  // message was posted.
  const DownloadInfo* PostedInfo(std::size_t index) const {
    return reinterpret_cast<const DownloadInfo*>(window_.Messages(REWINDLE_MSG_DOWNLOAD).at(index).lparam);
  }
};

TEST(GroupPath, ReplacesTheExtension) {
  struct Case {
    const char* destination;
    const char* group;
  };
  const std::string overlong(300, 'n');
  // In the third case the dot belongs to a directory. The search for an extension has to stop at
  // the last separator, or /srv/rec.d/x would become /srv/rec.grp.
  const Case cases[] = {
      {"D:\\Download\\x.kmx", "D:\\Download\\x.grp"},
      {"/srv/rec/x.kmx", "/srv/rec/x.grp"},
      {"/srv/rec.d/x", "/srv/rec.d/x.grp"},
      {"x", "x.grp"},
  };
  char group[REWINDLE_PATH_BUFFER];
  for (const Case& c : cases) {
    playback::MakeGroupPath(c.destination, group);
    EXPECT_STREQ(group, c.group) << c.destination;
  }
  playback::MakeGroupPath(overlong.c_str(), group);
  EXPECT_EQ(std::strlen(group), REWINDLE_PATH_BUFFER - 1u) << "cut to the field, never past it";
}

TEST_F(DownloadTest, StartRemembersTheGroupPath) {
  const DownloadRequest request = RequestFor("D:\\Download\\x.kmx");
  ASSERT_EQ(PlaybackDLStart(nullptr, &request, 0, 0), 1);
  const auto start = engine_.LastCall(Op::kStartDownload);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->arguments, (std::vector<int32_t>{REWINDLE_DOWNLOAD_REQUEST_SIZE, 0, 0}));
  EXPECT_EQ(start->destination, "D:\\Download\\x.kmx");
  // The path is matched against the remembered group path without regard to case; a missing
  // extension and .GRP both match, while x_1 is a different name.
  EXPECT_EQ(PlaybackIsFileInDL("D:\\Download\\x"), 1);
  EXPECT_EQ(PlaybackIsFileInDL("d:\\download\\X.GRP"), 1);
  EXPECT_EQ(PlaybackIsFileInDL("D:\\Download\\x_1.kmx"), 0);
  EXPECT_EQ(PlaybackGetCount(), 0) << "the download channel is not counted";
  // Empty but not null: the channel runs without a list file. Null is the answer for a channel
  // that does not run, as after the refused start below.
  EXPECT_STREQ(PlaybackGetFileName(REWINDLE_DOWNLOAD_CHANNEL), "");
  PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 1);
  EXPECT_EQ(engine_.Count(Op::kStopDownload), 1);
  EXPECT_EQ(PlaybackIsFileInDL("D:\\Download\\x"), 0) << "no download runs";
}

TEST_F(DownloadTest, RefusedStartReturnsTheEngineResult) {
  engine_.QueueResults(Op::kStartDownload, {-7});
  const DownloadRequest request = RequestFor("/srv/x.kmx");
  // The engine's own result is handed through unchanged, and the channel is not kept.
  EXPECT_EQ(PlaybackDLStart(nullptr, &request, 1, 0), -7);
  EXPECT_EQ(PlaybackGetFileName(REWINDLE_DOWNLOAD_CHANNEL), nullptr);
  EXPECT_EQ(PlaybackDLStart(nullptr, nullptr, 1, 0), 0);
}

TEST_F(DownloadTest, SoundOfTheDownload) {
  const DownloadRequest with_sound = RequestFor("/srv/x.kmx", 1);
  ASSERT_EQ(PlaybackDLStart(nullptr, &with_sound, 0, 0), 1);
  EXPECT_EQ(engine_.LastCall(Op::kDisplayDownload)->arguments.at(0), 2) << "picture without sound";
  // With the third argument 1 the start makes no display call, so the count below stays at the one
  // from the first start.
  ASSERT_EQ(PlaybackDLStart(nullptr, &with_sound, 1, 0), 1);
  EXPECT_EQ(engine_.Count(Op::kDisplayDownload), 1);
  EXPECT_EQ(PlaybackbHasAudio(REWINDLE_DOWNLOAD_CHANNEL), 1);
  EXPECT_EQ(engine_.Count(Op::kStopDownload), 0) << "a second start replaces the channel without a stop";
}

TEST_F(DownloadTest, StatusTextsInSequence) {
  const DownloadRequest request = RequestFor("/srv/x.kmx");
  ASSERT_EQ(PlaybackDLStart(window_.handle(), &request, 0, 0), 1);
  Status("Status=download_first\nFile.Path=/srv/x.kmx\nDownload.TotalTime=2024/03/09 01:02:03\n");
  Status("Status=normal\nDVR.Percent=40\n");
  Status("Status=hdd_no_size\n");
  Status("Status=download_switch_file\nFile.Path=/srv/x_1.kmx\n");
  Status("Nothing=here\n");
  Status("Status=download_end\n");
  // Six texts give four download messages: hdd_no_size goes out as a disk-full message instead,
  // and a text without a Status line posts nothing.
  ASSERT_EQ(window_.Count(REWINDLE_MSG_DOWNLOAD), 4);
  EXPECT_EQ(window_.Messages(REWINDLE_MSG_DISK_FULL).size(), 1u);
  EXPECT_EQ(window_.Messages(REWINDLE_MSG_DISK_FULL)[0].lparam, 0);

  DownloadInfo* first = const_cast<DownloadInfo*>(PostedInfo(0));
  EXPECT_EQ(first->result, 4);
  EXPECT_STREQ(first->file_path, "/srv/x.kmx");
  EXPECT_EQ(first->total_time.wSecond, 3);
  DownloadInfo* switched = const_cast<DownloadInfo*>(PostedInfo(2));
  EXPECT_EQ(switched->result, 5);
  EXPECT_STREQ(switched->file_path, "/srv/x_1.kmx");
  EXPECT_NE(first, switched) << "each copy is the host's own";
  EXPECT_EQ(PostedInfo(1), PostedInfo(3)) << "results 2 and 6 post the library's own record";
  EXPECT_EQ(PostedInfo(3)->result, 6);
  DownloadInfo last{};
  ASSERT_EQ(PlaybackGetDownloadInfo(&last), 1);
  EXPECT_EQ(last.result, 6);
  // The 40 came with the second text and survives the later ones, which carry no percentage.
  EXPECT_EQ(last.recorder_percent, 40);
  // Just the two copies are freed; messages 1 and 3 point into the library.
  std::free(first);
  std::free(switched);
  for (const auto& message : window_.Messages()) EXPECT_EQ(message.wparam, REWINDLE_DOWNLOAD_CHANNEL);
}

TEST_F(DownloadTest, NothingIsPostedWithoutAWindow) {
  // Reopens the library with a null window, so there is nowhere to post while texts are still
  // parsed.
  PlaybackDllClose();
  ASSERT_EQ(PlaybackDllInitail(nullptr, engine_.engine()), 1);
  Status("Status=download_first\nFile.Path=/srv/x.kmx\n");
  Repair("Status=normal\nRepair.Percent=10\n");
  EXPECT_TRUE(window_.Messages().empty());
  DownloadInfo info{};
  ASSERT_EQ(PlaybackGetDownloadInfo(&info), 1);
  EXPECT_EQ(info.result, 4) << "the status is kept all the same";
}

TEST_F(DownloadTest, RepairProgressInSequence) {
  const DownloadRequest request = RequestFor("/srv/x.kmx");
  ASSERT_EQ(PlaybackDLStart(window_.handle(), &request, 0, 0), 1);
  for (const char* percent : {"0", "10", "10", "55", "100", "100"}) {
    Repair(std::string("Status=normal\nRepair.Percent=") + percent + "\n");
  }
  std::vector<intptr_t> lparams;
  for (const auto& message : window_.Messages(REWINDLE_MSG_REPAIR)) {
    EXPECT_EQ(message.wparam, static_cast<uintptr_t>(REWINDLE_REPAIR_SOURCE));
    lparams.push_back(message.lparam);
  }
  // The percentage sits above the low 16 bits and the status 1 below, so 10 gives 655361. The
  // first 0 and the repeated 10 post nothing, but 100 is posted each time it is reported.
  EXPECT_EQ(lparams, (std::vector<intptr_t>{(10 << 16) | 1, (55 << 16) | 1, (100 << 16) | 1, (100 << 16) | 1}));
}

TEST_F(DownloadTest, OverlongStatusTextsAreCut) {
  const std::string path(1000, 'p');
  Status("Status=download_first\nFile.Path=" + path + "\n");
  DownloadInfo info{};
  ASSERT_EQ(PlaybackGetDownloadInfo(&info), 1);
  EXPECT_EQ(std::strlen(info.file_path), sizeof(info.file_path) - 1);
  ASSERT_EQ(window_.Count(REWINDLE_MSG_DOWNLOAD), 1);
  DownloadInfo* copy = const_cast<DownloadInfo*>(PostedInfo(0));
  EXPECT_EQ(std::strlen(copy->file_path), sizeof(copy->file_path) - 1);
  std::free(copy);
  // A report without text has to be accepted for both sources; returning normally is the whole
  // check.
  engine_.ReportEvent(REWINDLE_DOWNLOAD_CHANNEL, 5, nullptr);
  engine_.ReportEvent(REWINDLE_REPAIR_SOURCE, 6, nullptr);
}

}  // namespace
}  // namespace dvr::test
