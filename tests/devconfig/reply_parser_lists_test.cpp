// The replies of the other CGIs: user list in two steps, users online,
// event log, disks and recordings, PTZ, presets, time and login information.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config_commands.h"
#include "tests/devconfig/reply_parser_support.h"

namespace dvr::devconfig::test {
namespace {

using ListsTest = ReplyParserTest;

constexpr const char* kUserListUrl = "http://192.0.2.7/cgi-bin/admin/PwdGrp.cgi?action=get";

// Both parses fill the same record, as a caller would do it. The first reply holds just max_user
// and must leave the users zeroed, which the 0x6B fill makes visible. The second reply has no
// max_user, so the 8 still expected afterwards shows that the earlier value survives the second
// parse. user_count stays 0 even once names are stored, so it does not tell how many entries are
// filled.
TEST_F(ListsTest, TheUserListComesInTwoSteps) {
  AccountSettings users;
  Fill(users, 0x6B);
  ASSERT_EQ(Parse(kUserListUrl, Reply({"max_user=8"}), &users), 1);
  EXPECT_EQ(users.maximum_user_count, 8);
  EXPECT_TRUE(AllBytesAre(users.users, 0));
  EXPECT_EQ(users.user_count, 0);

  // Three names take three entries in order of appearance, and lines with the same name share one.
  // Words become numbers: SUPERVISOR gives 0, guest in lower case gives 3, INFINITE gives 5 and
  // "10 MIN" gives 2.
  const std::string second = Reply({"admin.Level=SUPERVISOR", "admin.Lifetime=INFINITE", "guest.Level=WIZARD",
                                    "carol.Level=guest", "carol.Lifetime=10 MIN"});
  ASSERT_EQ(Parse(kUserListUrl, second, &users), 1);
  EXPECT_EQ(users.maximum_user_count, 8);
  EXPECT_STREQ(users.users[0].user_name, "admin");
  EXPECT_EQ(users.users[0].level, 0);
  EXPECT_EQ(users.users[0].lifetime, 5);
  EXPECT_STREQ(users.users[1].user_name, "guest");  // an unknown level skips the entry, its name stays
  EXPECT_EQ(users.users[1].level, 0);
  EXPECT_STREQ(users.users[2].user_name, "carol");
  EXPECT_EQ(users.users[2].level, 3);
  EXPECT_EQ(users.users[2].lifetime, 2);
  EXPECT_EQ(users.user_count, 0);
  // The one trace belongs to WIZARD. It is needed as evidence because level 0 on the guest entry
  // is also the number for SUPERVISOR.
  EXPECT_EQ(TracesOf(kOtherTrace), 1u);
}

// A lifetime line belongs to the entry whose level line came last, even when
// that level word is unknown; it never moves onto the user before.
TEST_F(ListsTest, TheLifetimeAfterAnUnknownLevelStaysWithItsOwnEntry) {
  AccountSettings users{};
  ASSERT_EQ(Parse(kUserListUrl, Reply({"ann.Level=USER", "ann.Lifetime=1 DAY", "bob.Level=WIZARD", "bob.Lifetime=5 MIN"}),
                  &users),
            1);
  EXPECT_EQ(users.users[0].lifetime, 4);
  EXPECT_STREQ(users.users[1].user_name, "bob");
  EXPECT_EQ(users.users[1].lifetime, 1);
}

TEST_F(ListsTest, MoreThanTenUsersStoreTen) {
  std::vector<std::string> lines;
  for (int user = 0; user < 12; ++user) {
    lines.push_back("u" + std::to_string(user) + ".Level=USER");
    lines.push_back("u" + std::to_string(user) + (user < 10 ? ".Lifetime=1 HOUR" : ".Lifetime=INFINITE"));
  }
  AccountSettings users{};
  ASSERT_EQ(Parse(kUserListUrl, Reply(lines), &users), 1);
  EXPECT_STREQ(users.users[9].user_name, "u9");
  EXPECT_EQ(users.users[9].lifetime, 3) << "the lifetimes of users 11 and 12 are not stored";
}

// A Username line moves on to the next entry only if the current one already has a name. The
// address and media that precede alice therefore land in entry 0 together with her name, while bob
// opens entry 1 and takes the lines after him. The address ends at the blank before "extra", and
// "nobody" accounts for the single trace.
TEST_F(ListsTest, UsersOnlineBeforeAnyUserNameFillTheFirstEntry) {
  OnlineUserList list{};
  const std::string reply = Reply({"Online-Number=2", "IPAddress=192.0.2.50 extra", "Media=MJPEG", "Username=alice",
                                   "Level=POWER USER", "Username=bob", "Media=MPEG4", "IPAddress=192.0.2.51",
                                   "Level=nobody"});
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/UserInfo.cgi", reply, &list), 1);
  EXPECT_EQ(list.count, 2);
  EXPECT_STREQ(list.users[0].address, "192.0.2.50");
  EXPECT_EQ(list.users[0].media, 2);
  EXPECT_STREQ(list.users[0].user_name, "alice");
  EXPECT_EQ(list.users[0].level, 1);
  EXPECT_STREQ(list.users[1].user_name, "bob");
  EXPECT_EQ(list.users[1].media, 1);
  EXPECT_STREQ(list.users[1].address, "192.0.2.51");
  EXPECT_EQ(TracesOf(kOtherTrace), 1u);
}

TEST_F(ListsTest, AnEventLogOfMoreThanEighteenLinesStoresEighteen) {
  std::vector<std::string> lines;
  for (int line = 1; line <= 20; ++line) {
    lines.push_back(std::to_string(line) + " 2 2024/05/06 07:08:09 " + std::to_string(100 + line) + " Motion on channel 1");
  }
  EventLogList log;
  Fill(log, 0x99);
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Log.cgi?action=get&type=event", Reply(lines), &log), 1);
  EXPECT_EQ(log.count, CONFIG_EVENT_LOG_ENTRIES);
  EXPECT_EQ(log.entries[0].first_number, 1);
  EXPECT_EQ(log.entries[0].second_number, 2);
  EXPECT_EQ(log.entries[0].time.wYear, 2024);
  EXPECT_EQ(log.entries[0].time.wMonth, 5);
  // The date in the lines is a Monday, which SYSTEMTIME numbers 1. The expected 0 shows that the
  // weekday is set to zero and not worked out from the date.
  EXPECT_EQ(log.entries[0].time.wDayOfWeek, 0);
  EXPECT_EQ(log.entries[0].time.wDay, 6);
  EXPECT_EQ(log.entries[0].time.wSecond, 9);
  EXPECT_EQ(log.entries[0].third_number, 101);
  EXPECT_STREQ(log.entries[0].text, "Motion on channel 1");
  EXPECT_EQ(log.entries[17].first_number, 18);
}

// Walks the list by next, which must be read before the node is freed. An empty list is fine. The
// pointers in the record are left as they were, so call this last.
void FreeNodes(DiskInfo& disks) {
  for (SearchListNode* node = disks.first_node; node != nullptr;) {
    SearchListNode* next = node->next;
    std::free(node);  // the host frees each node with free
    node = next;
  }
}

// ACTIVE and HDD lines fill the disk numbers, and the other three lines become one node each. The
// long name is cut to 15 characters, and "x" gets a node although it has neither number nor time.
TEST_F(ListsTest, DiskListsLinkTheirNodesBothWays) {
  DiskInfo disks{};
  const std::string reply = Reply({"ACTIVE=2", "HDD=1", "HDD=2", "rec0001 5 2024/01/02 03:04:05",
                                   "averyveryverylongname 6 2024/01/02 03:04:06", "x"});
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/NetworkBk.cgi?action=search", reply, &disks), 1);
  EXPECT_EQ(disks.active_disk, 2);
  EXPECT_EQ(disks.disk_count, 2);
  EXPECT_EQ(disks.disks[1], 2);
  EXPECT_EQ(disks.search_entry_count, 3);
  ASSERT_NE(disks.first_node, nullptr);
  SearchListNode* first = disks.first_node;
  EXPECT_STREQ(first->name, "rec0001");
  EXPECT_EQ(first->number, 5);
  EXPECT_EQ(first->time.wHour, 3);
  EXPECT_EQ(first->previous, nullptr);
  SearchListNode* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name, "averyveryverylo");
  EXPECT_EQ(second->previous, first);
  ASSERT_NE(second->next, nullptr);
  EXPECT_EQ(second->next, disks.last_node);
  EXPECT_EQ(disks.last_node->previous, second);
  EXPECT_EQ(disks.last_node->next, nullptr);
  FreeNodes(disks);
}

// Two words are enough for a node, so these lines without a date are counted and linked like full
// ones.
TEST_F(ListsTest, DiskRepliesWithoutDiskLinesYieldOnlyNodes) {
  DiskInfo disks{};
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/NetworkBk.cgi", Reply({"a 1", "b 2", "c 3"}), &disks), 1);
  EXPECT_EQ(disks.search_entry_count, 3);
  EXPECT_EQ(disks.disk_count, 0);
  EXPECT_EQ(disks.first_node->next->next, disks.last_node);
  FreeNodes(disks);
}

// A host that reuses its record after freeing the nodes must never find
// their addresses again after a successful query, whatever the reply holds.
TEST_F(ListsTest, AStatusOnlyDiskReplyLeavesAnEmptyList) {
  DiskInfo disks;
  Fill(disks, 0x77);
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/supervisor/NetworkBk.cgi?action=query&type=hdd", "0\nOK\n", &disks), 1);
  EXPECT_EQ(disks.first_node, nullptr);
  EXPECT_EQ(disks.last_node, nullptr);
  EXPECT_EQ(disks.search_entry_count, 0);
  EXPECT_TRUE(AllBytesAre(disks, 0));
  // A rejected reply leaves the record as it was.
  Fill(disks, 0x77);
  EXPECT_EQ(Parse("http://192.0.2.7/cgi-bin/supervisor/NetworkBk.cgi?action=query&type=hdd", "-1\n", &disks), -1);
  EXPECT_TRUE(AllBytesAre(disks, 0x77));
}

TEST_F(ListsTest, PtzLimitsAndLocation) {
  PtzLimits limits;
  Fill(limits, 0x12);
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/PTZ.cgi?action=get&info=ptz_limit",
                  Reply({"PanLLimit=-170", "PanRLimit=170", "TiltULimit=90", "TiltDLimit=-10", "ZoomWLimit=1", "ZoomTLimit=18"}),
                  &limits),
            1);
  EXPECT_EQ(limits.pan_left, -170);
  EXPECT_EQ(limits.zoom_tele, 18);
  // The position is cleared whatever the clear flag says.
  PtzLocation location;
  // The fill gives the zeros below their meaning: tilt and focus do not occur in the reply, so
  // only clearing can turn them from 0x12 bytes into 0.
  Fill(location, 0x12);
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/PTZ.cgi?action=get&info=location", Reply({"Location-Pan=33"}), &location, 0), 1);
  EXPECT_EQ(location.pan, 33);
  EXPECT_EQ(location.tilt, 0);
  EXPECT_EQ(location.focus, 0);
}

TEST_F(ListsTest, ThePresetListStopsAtItsLimitAndIsNeverCleared) {
  // The guard bytes follow the list directly, so an entry written past its end would change them.
  struct Guarded {
    PresetList list;
    uint8_t after[64];
  } guarded;
  Fill(guarded, 0x4D);
  std::vector<std::string> lines = {"Preset.Count=200", "Preset.1.Pan=5"};
  for (int number = 1; number <= CONFIG_PRESET_LIST_ENTRIES + 10; ++number) {
    lines.push_back("Preset." + std::to_string(number) + ".Name=P" + std::to_string(number));
  }
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/PTZ.cgi?action=get&info=preset_list", Reply(lines), &guarded.list), 1);
  EXPECT_EQ(guarded.list.entries[0].number, 1);
  EXPECT_STREQ(guarded.list.entries[0].name, "P1");
  // Two things would alter this fill value: clearing the list, or storing the Preset.1.Pan line.
  // Neither may happen, though Parse is called here without switching clearing off.
  EXPECT_EQ(guarded.list.entries[0].pan, 0x4D4D4D4D);
  EXPECT_EQ(guarded.list.entries[CONFIG_PRESET_LIST_ENTRIES - 1].number, CONFIG_PRESET_LIST_ENTRIES);
  EXPECT_TRUE(AllBytesAre(guarded.after, 0x4D));
}

// "Tue" is passed over, not translated: SYSTEMTIME numbers Tuesday 2, yet wDayOfWeek must be 0.
// The milliseconds, absent from the reply, must also be overwritten with 0.
TEST_F(ListsTest, TheDeviceTimeSkipsTheWordBetweenDateAndTime) {
  SYSTEMTIME time;
  Fill(time, 0x20);
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/admin/Time.cgi?action=get", Reply({"2024/12/31 Tue 23:59:58"}), &time), 1);
  EXPECT_EQ(time.wYear, 2024);
  EXPECT_EQ(time.wMonth, 12);
  EXPECT_EQ(time.wDayOfWeek, 0);
  EXPECT_EQ(time.wDay, 31);
  EXPECT_EQ(time.wHour, 23);
  EXPECT_EQ(time.wMinute, 59);
  EXPECT_EQ(time.wSecond, 58);
  EXPECT_EQ(time.wMilliseconds, 0);
}

// The second line has the same key with another value, so reading on would leave "9" in the
// record.
TEST_F(ListsTest, OnlyTheFirstLineOfTheFirmwareReplyIsExamined) {
  PropertiesSettings properties{};
  ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Firmware.cgi", Reply({"Firmware-Version=2.1.7", "Firmware-Version=9"}), &properties), 1);
  EXPECT_STREQ(properties.firmware_version, "2.1.7");
}

TEST_F(ListsTest, LoginInformationFindsTheDeviceTypeByModelName) {
  struct Case {
    const char* model;
    uint16_t code;
  };
  // The lower-case name shows that case is ignored. The last name merely begins with a known one
  // and must give 0, so the whole name has to match, unlike the words of the configuration
  // sections.
  for (const Case& item : {Case{"sc-24", 24}, Case{"DR-0431T", 31}, Case{"XYZ-1", 0}, Case{"DR-0431TX", 0}}) {
    SCOPED_TRACE(item.model);
    LoginInfo info;
    Fill(info, 0x61);
    const std::string reply =
        Reply({"Firmware-Version=3.0", std::string("Product-ID-Minor=") + item.model, "Stream-Format=MJPEG"});
    ASSERT_EQ(Parse("http://192.0.2.7/cgi-bin/user/Login.cgi?action=info", reply, &info), 1);
    EXPECT_EQ(info.device_type, item.code);
    EXPECT_STREQ(info.firmware_version, "3.0");
    EXPECT_STREQ(info.stream_format, "MJPEG");
  }
}

}  // namespace
}  // namespace dvr::devconfig::test
