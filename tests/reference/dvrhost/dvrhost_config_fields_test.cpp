// The field tables of the configuration records and the one routine that
// walks them: records to JSON and JSON into records, on records built here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config_commands.h"
#include "reference/host/config_catalogue.h"
#include "reference/host/config_layouts.h"
#include "reference/host/exit_codes.h"
#include "tests/reference/devsim/json_text.h"

namespace dvr::host {
namespace {

// The message of the HostError (bad arguments) that RecordFromJson throws, or "" when it does not throw.
template <typename Record>
std::string Refusal(const RecordLayout& layout, const char* json, Record& record) {
  // Only HostError is caught: a typing error in a test's own JSON throws parse_error and fails the
  // test instead of passing for a refusal. The record belongs to the caller, who can then check
  // what was written.
  try {
    RecordFromJson(layout, test::ParseJson(json), &record);
  } catch (const HostError& error) {
    EXPECT_EQ(error.code(), ExitCode::kBadArguments);
    return error.what();
  }
  return "";
}

TEST(ConfigFields, TextsEndAtTheirTerminatorOrTheFieldsEnd) {
  GeneralSettings general{};
  // The 7 bytes are "DE", the terminator and "junk"; a reader that ignored the terminator would
  // show the junk.
  std::memcpy(general.language, "DE\0junk", 7);
  std::memset(general.device_title, 'x', sizeof general.device_title);  // no terminator
  // 0xC3 opens a two-byte sequence, but a zero byte follows. nlohmann's dump throws on such text
  // by default, so JsonText has to replace it.
  general.default_language[0] = static_cast<char>(0xC3);                // a cut UTF-8 sequence
  const nlohmann::json out = RecordToJson(kGeneralSettingsLayout, &general);
  EXPECT_EQ(out["language"], "DE");
  EXPECT_EQ(out["device_title"], std::string(sizeof general.device_title, 'x'));
  EXPECT_NE(JsonText(out).find("\"default_language\": \"\xEF\xBF\xBD\""), std::string::npos) << "U+FFFD in its place";
  EXPECT_EQ(out["maximum_log_count"], 0);
}

TEST(ConfigFields, ListsShowTheirFilledEntries) {
  EventLogList log{};
  log.entries[0].text[0] = 'a';
  log.entries[1].text[0] = 'b';
  log.entries[1].time.wYear = 2030;
  // The device's count is not taken at its word: -1 shows nothing, and 99 is cut to the 18 entries
  // the list can hold.
  for (const auto& [count, shown] : {std::pair{2, 2u}, {0, 0u}, {-1, 0u}, {99, 18u}}) {
    log.count = count;
    const nlohmann::json entries = RecordToJson(kEventLogListLayout, &log)["entries"];
    EXPECT_EQ(entries.size(), shown) << count;
    if (shown == 2) {
      EXPECT_EQ(entries[1]["time"]["year"], 2030);
    }
  }

  AccountSettings accounts{};
  std::strcpy(accounts.users[2].user_name, "third");
  accounts.users[2].level = 3;
  const nlohmann::json users = RecordToJson(kAccountSettingsLayout, &accounts)["users"];
  ASSERT_EQ(users.size(), 1u) << "entries without a name are left out";
  // The filled user sat at index 2 and comes out at 0, so a place in this list is not the place in
  // the record. Comparing the whole object also shows that the empty password and the zero
  // lifetime are written out.
  EXPECT_EQ(users[0], (nlohmann::json{{"user_name", "third"}, {"password", ""}, {"level", 3}, {"lifetime", 0}}));

  CameraSettings camera{};
  camera.cruise_sequences[0].anchor_order[0] = 3;
  camera.cruise_sequences[0].anchor_order[1] = 1;
  camera.cruise_sequences[0].anchor_order[3] = 2;  // after the first 0
  camera.detection_mask[49] = 7;
  const nlohmann::json out = RecordToJson(kCameraSettingsLayout, &camera);
  // In an anchor order a 0 ends the list: 3, 1, 0, 2 is shown as 3, 1.
  EXPECT_EQ(out["cruise_sequences"][0]["anchor_order"], nlohmann::json::array({3, 1}));
  // These arrays have no count and no end mark, so they appear at full length, untouched entries
  // included.
  EXPECT_EQ(out["cruise_sequences"].size(), static_cast<std::size_t>(CAMERA_CRUISE_SEQUENCES));
  ASSERT_EQ(out["detection_mask"].size(), static_cast<std::size_t>(CAMERA_DETECTION_MASK_VALUES));
  EXPECT_EQ(out["detection_mask"][49], 7);
}

TEST(ConfigFields, SearchListNodesAreShownAndFreed) {
  DiskInfo info{};
  // ReleaseRecord takes over the nodes, so they must come from the heap. calloc also leaves the
  // last node's next null, which ends the walk.
  auto* first = static_cast<SearchListNode*>(std::calloc(1, sizeof(SearchListNode)));
  auto* second = static_cast<SearchListNode*>(std::calloc(1, sizeof(SearchListNode)));
  std::strcpy(first->name, "CH1");
  std::strcpy(second->name, "CH2");
  second->number = 2;
  first->next = second;
  second->previous = first;
  info.first_node = first;
  info.last_node = second;
  info.disk_count = 1;
  info.disks[0] = 4;
  const nlohmann::json out = RecordToJson(kDiskInfoLayout, &info);
  EXPECT_EQ(out["disks"], nlohmann::json::array({4}));
  ASSERT_EQ(out["search_list"].size(), 2u);
  EXPECT_EQ(out["search_list"][1]["name"], "CH2");
  EXPECT_EQ(out["search_list"][1]["number"], 2);
  ReleaseRecord(kDiskInfoLayout, &info);  // the sanitizers see a leak or a double free
  // The head is cleared along with the nodes, so showing the record again finds an empty list and
  // not freed memory.
  EXPECT_EQ(info.first_node, nullptr);
  EXPECT_EQ(RecordToJson(kDiskInfoLayout, &info)["search_list"], nlohmann::json::array());
}

TEST(ConfigFields, JsonChangesOnlyTheFieldsItNames) {
  DvrSettings dvr{};
  std::strcpy(dvr.camera_channels[0].title, "first");
  std::strcpy(dvr.camera_channels[1].title, "a long old title");
  dvr.buzzer_duration = 5;
  // A place in the JSON array picks the same place in the record: the empty object only steps over
  // channel 0, and "new" lands in channel 1. The boolean true is stored as 1.
  RecordFromJson(kDvrSettingsLayout,
                 test::ParseJson(R"({"camera_channels": [{}, {"title": "new", "item_mask": 1}],
                                           "record_timer_enabled": true, "record_timer_lines": [{"values": [1, 255]}]})"),
                 &dvr);
  EXPECT_STREQ(dvr.camera_channels[0].title, "first");
  // The whole field is compared, not just the text up to its terminator: 3 letters, then zeros to
  // the end.
  EXPECT_EQ(std::string(dvr.camera_channels[1].title, sizeof dvr.camera_channels[1].title),
            std::string("new") + std::string(sizeof dvr.camera_channels[1].title - 3, '\0'))
      << "the old text's tail is cleared";
  EXPECT_EQ(dvr.camera_channels[1].item_mask, 1);
  EXPECT_EQ(dvr.record_timer_enabled, 1);
  EXPECT_EQ(dvr.record_timer_lines[0].values[1], 255);
  // Was set before and is not named in the JSON, so it must survive.
  EXPECT_EQ(dvr.buzzer_duration, 5);
}

TEST(ConfigFields, WrongValuesAreRefusedWithTheirPath) {
  DeviceConfig config{};
  // rfind from position 0 that returns 0 means "starts with"; the message may go on after this
  // text.
  EXPECT_EQ(Refusal(kDeviceConfigLayout, R"({"dvr": {"camera_channels": [{}, {"titel": "x"}]}})", config)
                .rfind("DeviceConfig.dvr.camera_channels[1].titel: no such field in DvrCameraChannel", 0),
            0u);
  // The title has 34 characters, 3 over the limit.
  EXPECT_NE(Refusal(kDeviceConfigLayout, R"({"general": {"device_title": "0123456789012345678901234567890123"}})", config)
                .find("DeviceConfig.general.device_title: is longer than 31 bytes"),
            std::string::npos);
  SYSTEMTIME time{};
  // The year is a 16-bit unsigned field: -1 and 65536 lie just outside it, and 65535 just inside
  // is stored.
  EXPECT_NE(Refusal(kSystemTimeLayout, R"({"year": -1})", time).find("from 0 to 65535"), std::string::npos);
  EXPECT_NE(Refusal(kSystemTimeLayout, R"({"year": 65536})", time).find("from 0 to 65535"), std::string::npos);
  EXPECT_EQ(Refusal(kSystemTimeLayout, R"({"year": 65535})", time), "");
  EXPECT_EQ(time.wYear, 65535);
  DiskInfo info{};
  // Even an empty list is refused, since the nodes are not the caller's to set.
  EXPECT_NE(Refusal(kDiskInfoLayout, R"({"search_list": []})", info).find("filled by the device"), std::string::npos);
  GeneralSettings general{};
  EXPECT_NE(Refusal(kGeneralSettingsLayout, R"({"language": "a\u0000b"})", general).find("NUL"), std::string::npos);
  EXPECT_EQ(general.language[0], '\0') << "a refused value writes nothing";
}

// Every row's record: its fields lie inside it, and a command read from the
// device first reads the record it sends.
TEST(ConfigFields, TheTablesFitTheirRecords) {
  // A lambda cannot name itself in its own initializer, so it gets itself as an argument. Its
  // return type is spelled out because it calls itself.
  const auto check_inside = [](const RecordLayout& layout, auto& self) -> void {
    for (const FieldSpec& field : layout.fields) {
      // The end of the last element must not pass the record's end: offset 4 with 3 elements of 2
      // bytes ends at 10.
      EXPECT_LE(field.offset + field.width * field.count, layout.size) << layout.name << "." << field.name;
      if (field.kind == FieldKind::kRecord) {
        // Elements lie width bytes apart, so a width other than the nested record's size would
        // misplace each one after the first.
        EXPECT_EQ(field.width, field.layout->size) << layout.name << "." << field.name;
        self(*field.layout, self);
      }
    }
  };
  for (const ConfigQuery& query : ConfigQueries()) check_inside(*query.record, check_inside);
  for (const ConfigCommand& command : ConfigCommands()) {
    // A command may carry no record; a query has one in each row.
    if (command.record != nullptr) check_inside(*command.record, check_inside);
    // 0 means the command reads nothing first.
    if (command.read_first == 0) continue;
    const ConfigQuery* read = nullptr;
    for (const ConfigQuery& query : ConfigQueries()) {
      if (query.number == command.read_first) read = &query;
    }
    ASSERT_NE(read, nullptr) << command.name;
    // Compares addresses: both rows must point to the same layout object, so what was read can be
    // changed and sent back as it is.
    EXPECT_EQ(read->record, command.record) << command.name;
    // The query read first must be one that takes no target.
    EXPECT_EQ(read->target, QueryTarget::kNone) << command.name;
  }
}

}  // namespace
}  // namespace dvr::host
