// A recorder's recordings: made at start-up from its test pattern, listed by
// NetworkBk.cgi's search list as the configuration parser reads it into
// search list nodes, and served in byte ranges by /kmx/recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config_commands.h"
#include "devconfig/config_reply_parser.h"
#include "reference/capturist/frame_reader.h"
#include "reference/devsim/device_core.h"
#include "tests/reference/devsim/http_fetch.h"
#include "tests/support/command_output.h"

namespace dvr::devsim {
namespace {

using test::Fetch;

constexpr int kSeconds = 3;
constexpr int kPieceSeconds = 2;
constexpr int kFrameRate = 5;

DeviceOptions RecordingOptions() {
  return {.width = 160,
          .height = 120,
          .frame_rate = kFrameRate,
          .recorded_seconds = kSeconds,
          .recording_piece_seconds = kPieceSeconds};
}

class DiskRecordingsTest : public testing::Test {
 protected:
  // The search list of a disk through the parser that fills DiskInfo.
  std::vector<SearchListNode> Search(int disk, int count) {
    const std::string url = recorder_.base_url() +
                            "/cgi-bin/supervisor/NetworkBk.cgi?action=query&type=search_list&command=latest&hdd_num=" +
                            std::to_string(disk) + "&list_num=" + std::to_string(count) + "&list_type=ALL";
    const auto reply = Fetch(url);
    EXPECT_EQ(reply.http_status, 200) << reply.body;
    DiskInfo info{};
    EXPECT_GT(devconfig::ParseConfigReply(url.c_str(), reply.body.data(), static_cast<int32_t>(reply.body.size()),
                                          &info, 1),
              0)
        << reply.body;
    std::vector<SearchListNode> nodes;
    for (SearchListNode* node = info.first_node; node != nullptr;) {
      SearchListNode* next = node->next;
      nodes.push_back(*node);
      std::free(node);
      node = next;
    }
    EXPECT_EQ(info.search_entry_count, static_cast<int32_t>(nodes.size()));
    return nodes;
  }

  std::string RecordingUrl(const std::string& query) const { return recorder_.base_url() + "/kmx/recording?" + query; }

  Simulator simulator_;
  SimulatedDevice& recorder_ = simulator_.AddRecorder(RecordingOptions());
};

TEST_F(DiskRecordingsTest, SearchListGivesOneNodePerChannelAtTheRecordingStart) {
  const auto clock = recorder_.Clock();
  const std::vector<SearchListNode> nodes = Search(kRecordingDisk, 10);
  ASSERT_EQ(nodes.size(), static_cast<std::size_t>(kRecorderChannels));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_STREQ(nodes[i].name, ("CH" + std::to_string(i + 1)).c_str());
    EXPECT_EQ(nodes[i].number, static_cast<int32_t>(i + 1));
    // The recordings end when the device started, a moment before the clock was read.
    const int64_t start = kmx::MillisecondsOf(nodes[i].time);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count();
    EXPECT_LE(start, now - kSeconds * 1000);
    EXPECT_GT(start, now - (kSeconds + 60) * 1000);
  }
  EXPECT_EQ(Search(kRecordingDisk, 2).size(), 2u);
  EXPECT_TRUE(Search(2, 10).empty());
}

TEST_F(DiskRecordingsTest, RangesReassembleEachPieceIntoARecordingWithItsIndex) {
  const auto description = Fetch(RecordingUrl("disk=1&number=2"));
  ASSERT_EQ(description.http_status, 200);
  EXPECT_NE(description.body.find("Name=CH2\n"), std::string::npos) << description.body;
  EXPECT_NE(description.body.find("Seconds=3\n"), std::string::npos) << description.body;
  ASSERT_NE(description.body.find("Pieces=2\n"), std::string::npos) << description.body;

  const DiskRecording* recording = recorder_.impl().recordings->Find(kRecordingDisk, 2);
  ASSERT_NE(recording, nullptr);
  const int expected_seconds[] = {kPieceSeconds, kSeconds - kPieceSeconds};
  for (std::size_t piece = 0; piece < recording->pieces.size(); ++piece) {
    const RecordingPiece& files = recording->pieces[piece];
    EXPECT_NE(description.body.find("Piece" + std::to_string(piece) + ".Kmx=" + std::to_string(files.kmx_bytes) + "\n"),
              std::string::npos);
    std::string kmx;
    for (uint64_t offset = 0; offset < files.kmx_bytes; offset += 1000) {
      const auto range = Fetch(RecordingUrl("disk=1&number=2&piece=" + std::to_string(piece) +
                                            "&file=kmx&length=1000&offset=" + std::to_string(offset)));
      ASSERT_EQ(range.http_status, 200) << range.body;
      kmx += range.body;
    }
    ASSERT_EQ(kmx.size(), files.kmx_bytes);
    // The curl program reads the same bytes.
    const dvr::test::CommandOutput whole = dvr::test::RunCommand(
        "curl -s -u admin:admin '" +
        RecordingUrl("disk=1&number=2&piece=" + std::to_string(piece) + "&file=kmx&offset=0&length=1048576") + "'");
    EXPECT_EQ(whole.exit_status, 0);
    EXPECT_TRUE(whole.output == kmx) << "curl gave " << whole.output.size() << " bytes";
    const auto index = Fetch(RecordingUrl("disk=1&number=2&piece=" + std::to_string(piece) +
                                          "&file=idx&offset=0&length=1048576"));
    ASSERT_EQ(index.body.size(), files.idx_bytes);
    EXPECT_EQ(index.body.size(), expected_seconds[piece] * kIndexEntrySize);

    // Every frame reads back, a picture of the channel at the frame rate.
    const auto* bytes = reinterpret_cast<const unsigned char*>(kmx.data());
    ASSERT_TRUE(kmx::HasRecordingMagic(bytes));
    kmx::MemoryByteSource source(bytes, kmx.size());
    kmx::FrameAt frame;
    int frames = 0;
    for (uint64_t offset = kRecordingHeaderSize; kmx::ReadFrameAt(source, offset, &frame) == kmx::FrameRead::Frame;
         offset = frame.End()) {
      EXPECT_EQ(frame.info.device_channel, 2);
      EXPECT_EQ(frame.info.width, 160);
      ++frames;
    }
    EXPECT_EQ(frames, expected_seconds[piece] * kFrameRate);
  }
}

struct RefusedRequest {
  const char* query;
  long status;
};

TEST_F(DiskRecordingsTest, RequestsOutsideTheRecordingsAreRefused) {
  constexpr RefusedRequest kCases[] = {
      {"disk=1&number=9", 404},
      {"disk=2&number=1", 404},
      {"disk=1", 400},
      {"disk=1&number=1&piece=2&file=kmx&offset=0&length=10", 404},
      {"disk=1&number=1&piece=0&file=grp&offset=0&length=10", 400},
      {"disk=1&number=1&piece=0&file=kmx&offset=0&length=0", 400},
      {"disk=1&number=1&piece=0&file=kmx&offset=-1&length=10", 400},
      {"disk=1&number=1&piece=0&file=kmx&offset=0&length=1048577", 400},
      {"disk=1&number=1&piece=0&file=idx&offset=100000&length=10", 416},
  };
  for (const RefusedRequest& request : kCases) {
    EXPECT_EQ(Fetch(RecordingUrl(request.query)).http_status, request.status) << request.query;
  }
  test::FetchOptions wrong;
  wrong.password = "wrong";
  EXPECT_EQ(Fetch(RecordingUrl("disk=1&number=1"), wrong).http_status, 401);
}

// A cut after 150 bytes: ranges of 100 and 50 bytes are served, the next
// one's connection closes without an answer, and the one after it is served.
TEST_F(DiskRecordingsTest, ACutClosesTheRangeThatGoesPastItsBytesWithoutAnAnswer) {
  recorder_.CutRecordingRangesAfter(150);
  const auto range = [&](int offset, int length) {
    return Fetch(RecordingUrl("disk=1&number=1&piece=0&file=kmx&offset=" + std::to_string(offset) +
                              "&length=" + std::to_string(length)));
  };
  EXPECT_EQ(range(0, 100).body.size(), 100u);
  EXPECT_EQ(range(100, 50).body.size(), 50u);
  const auto cut = range(150, 1);
  EXPECT_NE(cut.curl_code, 0);  // CURLE_OK
  EXPECT_EQ(cut.http_status, 0);
  EXPECT_EQ(Fetch(RecordingUrl("disk=1&number=1")).http_status, 200);
  EXPECT_EQ(range(150, 10).body.size(), 10u);
}

TEST(DiskRecordingsLifetime, FolderGoesWithTheDeviceAndPlainDevicesHaveNone) {
  std::string folder;
  {
    Simulator simulator;
    SimulatedDevice& recorder = simulator.AddRecorder(RecordingOptions());
    SimulatedDevice& plain = simulator.AddRecorder();
    EXPECT_EQ(plain.impl().recordings, nullptr);
    EXPECT_EQ(Fetch(plain.base_url() + "/kmx/recording?disk=1&number=1").http_status, 404);
    folder = recorder.impl().recordings->folder();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace dvr::devsim
