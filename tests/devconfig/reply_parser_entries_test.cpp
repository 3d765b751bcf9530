// Numbered entries and their ranges, timer lines and masks, presets and
// cruise anchors in reply order, and the accounts of the "*" query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_config.h"
#include "tests/devconfig/reply_parser_support.h"

namespace dvr::devconfig::test {
namespace {

using EntriesTest = ReplyParserTest;

// A refused number is not a failed parse: the call still returns 1, and the outcome shows in the
// untouched struct and, for the DVR lines, in one trace. The lines take numbers just outside a
// range, such as CH0 and CH17, plus CHx, which has no number at all.
TEST_F(EntriesTest, NumbersOutsideTheirRangesAreTracedAndNeverStored) {
  const char* const dvr_lines[] = {
      "DVR.Camera.CH0.Title=x", "DVR.Camera.CH17.Title=x", "DVR.Device.CH17.ID=3", "DVR.Detection.CH-1.LS=2",
      "DVR.Timer.Motion.L0.Time=1,2,3,4,5,6", "DVR.Timer.Record.L8.Time=1,2,3,4,5,6", "DVR.Camera.CHx.Title=x",
  };
  for (const char* line : dvr_lines) {
    SCOPED_TRACE(line);
    // A fresh struct and an emptied trace list for each line tie the result to that line alone.
    DvrSettings dvr{};
    traces_.clear();
    ASSERT_EQ(Parse(ConfigUrl("DVR"), Reply({line}), &dvr), 1);
    EXPECT_TRUE(AllBytesAre(dvr, 0));
    EXPECT_EQ(TracesOf(kConfigTrace), 1u);
  }
  // These go through the "*" query because accounts are read only there. Users 0 and 11 and
  // sequences 0 and 5 lie just outside their ranges.
  for (const char* line : {"Account.User0.Username=x", "Account.User11.Username=x", "Camera.Cruise.Seq0.Name=x",
                           "Camera.Cruise.Seq5.Name=x"}) {
    SCOPED_TRACE(line);
    DeviceConfig config{};
    ASSERT_EQ(Parse(ConfigUrl("*"), Reply({line}), &config), 1);
    EXPECT_TRUE(AllBytesAre(config, 0));
  }
}

// Values are hexadecimal with or without "0x", and the higher bits are dropped: 1ff gives 0xFF and
// FFFFFF06 gives 0x06. L7 lands at index 6, as line numbers start at 1.
TEST_F(EntriesTest, TimerLinesKeepTheLowByteOfEachValue) {
  DvrSettings dvr;
  // The last argument 0 of Parse keeps the old content, so a byte still holding 0xEE was not
  // written; a zeroed struct could not tell that from a stored zero.
  Fill(dvr, 0xEE);
  ASSERT_EQ(Parse(ConfigUrl("DVR"), Reply({"DVR.Timer.Motion.L7.Time=1ff,0x2,3,a4,5,FFFFFF06"}), &dvr, 0), 1);
  const uint8_t expected[] = {0xFF, 0x02, 0x03, 0xA4, 0x05, 0x06};
  EXPECT_EQ(0, std::memcmp(dvr.motion_timer_lines[6].values, expected, sizeof expected));
  EXPECT_EQ(dvr.motion_timer_lines[5].values[5], 0xEE);
  EXPECT_EQ(dvr.record_timer_enabled, 0xEE);
  // Five values are not a timer line.
  ASSERT_EQ(Parse(ConfigUrl("DVR"), Reply({"DVR.Timer.Record.L1.Time=1,2,3,4,5"}), &dvr, 0), 1);
  // The line is stored whole or not at all: even the first of its five good values must not
  // arrive.
  EXPECT_EQ(dvr.record_timer_lines[0].values[0], 0xEE);
  EXPECT_EQ(TracesOf(kConfigTrace), 1u);
}

TEST_F(EntriesTest, DetectionMasksNeedAllTwentyFourValues) {
  std::string mask;
  // The text runs from "10" to "33" in decimal digits but is read as hexadecimal, hence 0x10 at
  // index 0 and 0x33 at index 23 below.
  for (int value = 0; value < 24; ++value) mask += (value ? "," : "") + std::to_string(value + 10);
  DvrSettings dvr{};
  ASSERT_EQ(Parse(ConfigUrl("DVR"), Reply({"DVR.Detection.CH2.MaskArea=" + mask}), &dvr), 1);
  EXPECT_EQ(dvr.detection_channels[1].mask[0], 0x10);
  EXPECT_EQ(dvr.detection_channels[1].mask[23], 0x33);
  // Cuts the last comma and value, which leaves 23.
  const std::string short_mask = mask.substr(0, mask.rfind(','));
  ASSERT_EQ(Parse(ConfigUrl("DVR"), Reply({"DVR.Detection.CH3.MaskArea=" + short_mask}), &dvr), 1);
  EXPECT_TRUE(AllBytesAre(dvr.detection_channels[2], 0));
  // Covers both parses, so the full mask must have left no such trace.
  EXPECT_EQ(TracesOf(kDetectionTrace), 1u);

  CameraSettings camera;
  Fill(camera, 0x01);
  // The camera's own mask follows another rule than the DVR channels: a short list is accepted,
  // its two values are stored and the third element keeps its fill.
  ASSERT_EQ(Parse(ConfigUrl("Camera"), Reply({"Camera.Detection.MaskArea=ff,1e"}), &camera, 0), 1);
  EXPECT_EQ(camera.detection_mask[0], 0xFF);
  EXPECT_EQ(camera.detection_mask[1], 0x1E);
  EXPECT_EQ(camera.detection_mask[2], 0x01010101);
}

// The slot comes from the order of arrival, not from the preset number. Both P7 lines share slot
// 0; the change to P3 opens slot 1, which the following P3 lines then fill.
TEST_F(EntriesTest, PresetsAreStoredInReplyOrderOnePerRunOfNumbers) {
  CameraSettings camera{};
  const std::string reply = Reply({"Camera.Preset.Count=2", "Camera.Preset.P7.No=7", "Camera.Preset.P7.Name=Home",
                                   "Camera.Preset.P3.No=3", "Camera.Preset.P3.Name=Gate", "Camera.Preset.P3.Pan=-40"});
  ASSERT_EQ(Parse(ConfigUrl("Camera"), reply, &camera), 1);
  EXPECT_EQ(camera.preset_count, 2);
  EXPECT_EQ(camera.presets[0].number, 7);
  EXPECT_STREQ(camera.presets[0].name, "Home");
  EXPECT_EQ(camera.presets[1].number, 3);
  EXPECT_STREQ(camera.presets[1].name, "Gate");
  EXPECT_EQ(camera.presets[1].pan, -40);
  // The parser's place is kept in the struct itself: the index of the slot in use, not a count,
  // and the number that the slot belongs to.
  EXPECT_EQ(camera.preset_fill_index, 1);
  EXPECT_EQ(camera.last_preset_number, 3);
}

// The reply announces and sends 20 presets for 16 slots. Numbers 17 to 20 must be dropped rather
// than written past the array, so the fields checked after the last slot must still hold the 0x3C
// fill.
TEST_F(EntriesTest, AtMostSixteenPresetsAreStored) {
  std::vector<std::string> lines = {"Camera.Preset.Count=20"};
  for (int number = 1; number <= 20; ++number) lines.push_back("Camera.Preset.P" + std::to_string(number) + ".No=" + std::to_string(number));
  CameraSettings camera;
  Fill(camera, 0x3C);
  ASSERT_EQ(Parse(ConfigUrl("Camera"), Reply(lines), &camera, 0), 1);
  EXPECT_EQ(camera.presets[15].number, 16);
  EXPECT_EQ(camera.cruise_item_mask, 0x3C);
  EXPECT_EQ(camera.reserved_837[0], 0x3C);
}

TEST_F(EntriesTest, APresetLineWithoutAPresetKeyTraces) {
  CameraSettings camera{};
  ASSERT_EQ(Parse(ConfigUrl("Camera"), Reply({"Camera.Preset.Count=1", "Camera.Preset.P1.Colour=red"}), &camera), 1);
  EXPECT_EQ(TracesOf(kDetectionTrace), 1u);
}

// The order text is kept as received, while its parsed form leaves out the 17: "3;1;17;2" becomes
// 3, 1, 2. Anchor lines count only once the count and the order are known, so the order of these
// lines matters.
TEST_F(EntriesTest, CruiseAnchorsFollowTheOrderTextAndReplyOrder) {
  CameraSettings camera{};
  const std::string reply = Reply({
      "Camera.Cruise.Seq1.Anchor2.PresetNo=9",  // before count and order: not read
      "Camera.Cruise.Seq1.Name=Yard",
      "Camera.Cruise.Seq1.Count=3",
      "Camera.Cruise.Seq1.AnchorNo=3;1;17;2",
      "Camera.Cruise.Seq1.Anchor3.PresetNo=5",
      "Camera.Cruise.Seq1.Anchor3.DwellTime=10",
      "Camera.Cruise.Seq1.Anchor1.PresetNo=6",
      "Camera.Cruise.Seq1.Anchor1.Speed.Zoom=2",
      "Camera.Cruise.Seq1.Anchor17.PresetNo=1",
  });
  ASSERT_EQ(Parse(ConfigUrl("Camera"), reply, &camera), 1);
  const CruiseSequence& sequence = camera.cruise_sequences[0];
  EXPECT_STREQ(sequence.name, "Yard");
  EXPECT_EQ(sequence.anchor_count, 3);
  EXPECT_STREQ(sequence.anchor_order_text, "3;1;17;2");
  // The elements not listed are zero, so the comparison also demands that nothing follows the
  // three numbers.
  const uint8_t order[CAMERA_CRUISE_ANCHORS] = {3, 1, 2};
  EXPECT_EQ(0, std::memcmp(sequence.anchor_order, order, sizeof order));
  EXPECT_EQ(sequence.anchors[0].anchor_number, 3);
  EXPECT_EQ(sequence.anchors[0].preset_number, 5);
  EXPECT_EQ(sequence.anchors[0].dwell_time, 10);
  EXPECT_EQ(sequence.anchors[1].anchor_number, 1);
  EXPECT_EQ(sequence.anchors[1].preset_number, 6);
  EXPECT_EQ(sequence.anchors[1].zoom_speed, 2);
  // Anchor 2 is in the order, but its one line came too early, so no slot was filled for it.
  EXPECT_TRUE(AllBytesAre(sequence.anchors[2], 0));
  EXPECT_EQ(sequence.anchor_fill_index, 1);
  EXPECT_EQ(TracesOf(kConfigTrace), 1u);  // anchor 17
}

// All entries start as 9, and the expected tail is zero: a new order must wipe the rest of the old
// one even when Parse is told not to clear. It also shows that 16 is still a valid anchor number.
TEST_F(EntriesTest, AnOrderTextWithoutClearingReplacesTheOldOrder) {
  CameraSettings camera{};
  std::memset(camera.cruise_sequences[3].anchor_order, 9, CAMERA_CRUISE_ANCHORS);
  ASSERT_EQ(Parse(ConfigUrl("Camera"), Reply({"Camera.Cruise.Seq4.AnchorNo=4;16"}), &camera, 0), 1);
  const uint8_t order[CAMERA_CRUISE_ANCHORS] = {4, 16};
  EXPECT_EQ(0, std::memcmp(camera.cruise_sequences[3].anchor_order, order, sizeof order));
}

TEST_F(EntriesTest, AnEmptyOrderTextWithoutClearingEmptiesTheOrderBytesToo) {
  CameraSettings camera{};
  std::strcpy(camera.cruise_sequences[3].anchor_order_text, "3;4");
  std::memset(camera.cruise_sequences[3].anchor_order, 9, CAMERA_CRUISE_ANCHORS);
  ASSERT_EQ(Parse(ConfigUrl("Camera"), Reply({"Camera.Cruise.Seq4.AnchorNo="}), &camera, 0), 1);
  EXPECT_STREQ(camera.cruise_sequences[3].anchor_order_text, "");
  EXPECT_TRUE(AllBytesAre(camera.cruise_sequences[3].anchor_order, 0));
}

// Unlike presets, accounts are placed by their number: User2 arrives first yet goes to index 1,
// and User1 to index 0. Level and lifetime texts become codes, here "POWER USER" to 1,
// "supervisor" to 0 and "1 HOUR" to 3.
TEST_F(EntriesTest, AccountsOfTheAllCategoriesQuery) {
  DeviceConfig config{};
  const std::string reply = Reply({"Account.Maxuser=10", "Account.User2.Username=bob", "Account.User2.Password=secret",
                                   "Account.User2.Level=POWER USER", "Account.User2.Lifetime=1 HOUR",
                                   "Account.User1.Username=admin", "Account.User1.Level=supervisor"});
  ASSERT_EQ(Parse(ConfigUrl("*"), reply, &config), 1);
  EXPECT_EQ(config.account.maximum_user_count, 10);
  EXPECT_EQ(config.account.user_count, 2);
  EXPECT_STREQ(config.account.users[1].user_name, "bob");
  EXPECT_STREQ(config.account.users[1].password, "secret");
  EXPECT_EQ(config.account.users[1].level, 1);
  EXPECT_EQ(config.account.users[1].lifetime, 3);
  EXPECT_STREQ(config.account.users[0].user_name, "admin");
  EXPECT_EQ(config.account.users[0].level, 0);
  // A single category never reads the accounts.
  GeneralSettings general{};
  // A line that belongs to another category is passed over, and the call still returns 1.
  ASSERT_EQ(Parse(ConfigUrl("General"), Reply({"Account.Maxuser=10"}), &general), 1);
  EXPECT_TRUE(AllBytesAre(general, 0));
}

}  // namespace
}  // namespace dvr::devconfig::test
