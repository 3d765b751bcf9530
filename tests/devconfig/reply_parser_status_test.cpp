// Status lines, dispatch by URL and the results that callers act on.
#include <gtest/gtest.h>

#include <memory>

#include "config_commands.h"
#include "device_config.h"
#include "tests/devconfig/reply_parser_support.h"

namespace dvr::devconfig::test {
namespace {

using StatusTest = ReplyParserTest;

// One URL of each reader family; every one must leave its record alone on a
// reply with status lines only. The disk record is the exception: its search
// list starts anew on every accepted reply (ListsTest).
const char* const kUrls[] = {
    "http://192.0.2.7:80/cgi-bin/user/Config.cgi?action=get&category=*",
    "http://192.0.2.7:80/cgi-bin/user/Config.cgi?action=get&category=Camera.*",
    "http://192.0.2.7:80/cgi-bin/admin/PwdGrp.cgi?action=get",
    "http://192.0.2.7:80/cgi-bin/user/PTZ.cgi?action=get&info=location",
    "http://192.0.2.7:80/cgi-bin/user/Login.cgi?action=login",
};

// Clearing is requested with the 1, and still the record must keep its fill: without a line after
// the status there is nothing to clear for. The second reply adds carriage returns, a lower-case
// "ok" and empty lines, none of which may count as data.
TEST_F(StatusTest, StatusLinesOnlyGiveOneAndLeaveTheRecordUntouched) {
  for (const char* url : kUrls) {
    SCOPED_TRACE(url);
    DeviceConfig record;
    Fill(record, 0xA5);
    EXPECT_EQ(Parse(url, "0\nOK\n", &record, 1), 1);
    EXPECT_EQ(Parse(url, "0\r\nok\r\n\n\n", &record, 1), 1);
    EXPECT_TRUE(AllBytesAre(record, 0xA5));
  }
  EXPECT_TRUE(traces_.empty());
}

// The leading number of the first line is the result, so "  12 busy" gives 12. An OK line does not
// rescue a status of -1. A first line without a number gives 0, which means failure here, and is
// not taken for the status 0 that begins a good reply.
TEST_F(StatusTest, AStatusOtherThanZeroIsReturnedUnchanged) {
  struct Case {
    const char* reply;
    int32_t result;
  };
  const Case cases[] = {
      {"-1\nOK\nGeneral.TurboStep=3\n", -1},
      {"3\nGeneral.TurboStep=3\n", 3},
      {"  12 busy\n", 12},
      {"error\nOK\n", 0},
      {"", 0},
      {"\n\n", 0},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.reply);
    GeneralSettings record;
    Fill(record, 0x5A);
    EXPECT_EQ(Parse(ConfigUrl("General"), item.reply, &record), item.result);
    EXPECT_TRUE(AllBytesAre(record, 0x5A));
  }
}

// A status of 0 is not enough. The data line that stands where OK should be is not read, and each
// of the two replies leaves one trace.
TEST_F(StatusTest, AMissingOkLineTracesAndFails) {
  for (const char* reply : {"0\nGeneral.TurboStep=3\n", "0\n"}) {
    GeneralSettings record;
    Fill(record, 0x5A);
    EXPECT_EQ(Parse(ConfigUrl("General"), reply, &record), 0);
    EXPECT_TRUE(AllBytesAre(record, 0x5A));
  }
  EXPECT_EQ(TracesOf(kConfigTrace), 2u);
}

// A null record is allowed, and the lines after the status are then skipped. The 1 just says that
// the status was good.
TEST_F(StatusTest, WithoutARecordOnlyTheStatusIsRead) {
  EXPECT_EQ(Parse(ConfigUrl("*"), Reply({"General.TurboStep=3"}), nullptr), 1);
  EXPECT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Serial.cgi?x=1", Reply({"anything"}), nullptr), 1);
}

// "Gen" fails because a category must cover the section's whole name; extra characters after the
// name are accepted.
TEST_F(StatusTest, UnknownCgiOrCategoryFailsWithoutTouchingTheRecord) {
  const char* const urls[] = {
      "http://192.0.2.7/cgi-bin/user/Nothing.cgi?action=get",
      "http://192.0.2.7/cgi-bin/user/Config.cgi?action=get&category=Gen",
      "http://192.0.2.7/cgi-bin/user/Config.cgi?action=get&category=Storage",
      "http://192.0.2.7",
      "",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    DeviceConfig record;
    Fill(record, 0x11);
    EXPECT_EQ(Parse(url, Reply({"General.TurboStep=3"}), &record), 0);
    EXPECT_TRUE(AllBytesAre(record, 0x11));
  }
  // The reply is good and a null record is allowed, so the 0 comes from the null URL. 5 is the
  // length of the reply.
  EXPECT_EQ(ParseConfigReply(nullptr, "0\nOK\n", 5, nullptr, 0), 0);
}

TEST_F(StatusTest, ConfigCgiWithoutCategoryReadsGeneral) {
  GeneralSettings record{};
  EXPECT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Config.cgi?action=get", Reply({"General.Maxlog=500"}), &record), 1);
  EXPECT_EQ(record.maximum_log_count, 500);
}

// The category and the PTZ kind come from the "category=" and "info="
// parameters only, not from the host name nor from any value.
TEST_F(StatusTest, CategoryAndPtzKindAreReadFromTheirOwnParametersOnly) {
  auto presets = std::make_unique<PresetList>();
  Fill(*presets, 0x2C);
  ASSERT_EQ(Parse("http://cam-location-3.example:80/cgi-bin/user/PTZ.cgi?action=query&info=preset_list",
                  Reply({"Preset.4.Name=Door"}), presets.get()),
            1);
  EXPECT_EQ(presets->entries[0].number, 4);
  EXPECT_STREQ(presets->entries[0].name, "Door");
  EXPECT_EQ(presets->entries[0].pan, 0x2C2C2C2C);

  PtzLocation location;
  Fill(location, 0x2C);
  ASSERT_EQ(Parse("http://ptz_limit.example/cgi-bin/user/PTZ.cgi?name=preset_list&info=location",
                  Reply({"Location-Pan=12"}), &location),
            1);
  EXPECT_EQ(location.pan, 12);
  EXPECT_EQ(location.tilt, 0) << "the location record is cleared";

  // A value holding the word "category" is no category.
  EXPECT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Config.cgi?action=set&General.DeviceTitle=Lobby category"
                  "&Network.WebPort=80",
                  "0\nOK\n", nullptr),
            1);
  GeneralSettings general{};
  EXPECT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Config.cgi?action=get&subcategory=DVR&category=General",
                  Reply({"General.Maxlog=7"}), &general),
            1);
  EXPECT_EQ(general.maximum_log_count, 7);
}

// Only the section name is compared: "dvr" selects the DVR reader, and the rest does not filter.
// Asking for Camera.Cruise therefore still stores a Camera.Tracking line.
TEST_F(StatusTest, CategoriesCompareOverTheirOwnLengthIgnoringCase) {
  DvrSettings dvr{};
  EXPECT_EQ(Parse(ConfigUrl("dvr.Camera.*"), Reply({"DVR.Camera.CH1.Title=Gate"}), &dvr), 1);
  EXPECT_STREQ(dvr.camera_channels[0].title, "Gate");
  CameraSettings camera{};
  EXPECT_EQ(Parse(ConfigUrl("Camera.Cruise.Seq2.AnchorNo&x=1"), Reply({"Camera.Tracking.Time=9"}), &camera), 1);
  EXPECT_EQ(camera.tracking_time, 9);
}

// In the first URL the CGI name starts after more than 1030 characters of path. In the second the
// name is found, but 12 + 1020 characters come before the category.
TEST_F(StatusTest, APartBeyondTheFirst1023CharactersOfThePathFails) {
  const std::string long_path = "http://192.0.2.7/" + std::string(1030, 'a') + "/Config.cgi?category=General";
  GeneralSettings record;
  Fill(record, 0x33);
  EXPECT_EQ(Parse(long_path, Reply({"General.Maxlog=5"}), &record), 0);
  const std::string long_category =
      "http://192.0.2.7/Config.cgi?" + std::string(1020, 'b') + "&category=General";
  EXPECT_EQ(Parse(long_category, Reply({"General.Maxlog=5"}), &record), 0);
  EXPECT_TRUE(AllBytesAre(record, 0x33));
  // The path has 12 + 980 + 17 = 1009 characters, within the limit. The URL as a whole has 1025,
  // so the host part does not count.
  const std::string just_inside = "http://192.0.2.7/Config.cgi?" + std::string(980, 'b') + "&category=General";
  EXPECT_EQ(Parse(just_inside, Reply({"General.Maxlog=5"}), &record), 1);
  EXPECT_EQ(record.maximum_log_count, 5);
}

TEST_F(StatusTest, TheReplyEndsAtItsLengthAndAtAnyNulByte) {
  const std::string reply = Reply({"General.Maxlog=5", "General.TurboStep=7"});
  GeneralSettings record{};
  // Cut inside the second line's number: the line reads "General.TurboStep=".
  const auto cut = static_cast<int32_t>(reply.find("=7") + 1);
  const std::string url = ConfigUrl("General");
  // Called directly to pass a shorter length. The 7 still lies in the buffer behind the cut, so
  // reading past the length would store it.
  EXPECT_EQ(ParseConfigReply(url.c_str(), reply.data(), cut, &record, 1), 1);
  EXPECT_EQ(record.maximum_log_count, 5);
  EXPECT_EQ(record.turbo_step, 0);
  // The zero byte is built as a string of length 1, because appending the literal "\0" would add
  // nothing. The line behind it is well formed, so only the zero byte can keep it out.
  std::string with_nul = Reply({"General.Maxlog=6"}) + std::string(1, '\0') + "General.TurboStep=7\n";
  EXPECT_EQ(Parse(url, with_nul, &record), 1);
  EXPECT_EQ(record.maximum_log_count, 6);
  EXPECT_EQ(record.turbo_step, 0);
}

}  // namespace
}  // namespace dvr::devconfig::test
