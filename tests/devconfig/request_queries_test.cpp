// The request of every GetDeviceConfig query type.
#include "devconfig/request_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_commands.h"
#include "request_test_context.h"

namespace dvr::devconfig {
namespace {

// Checks what BuildQuery makes of a query type number, an optional connection and one extra
// argument: a URL, credentials, a reply limit and a clear flag, or false when it builds nothing.
// Table rows hold the expected values, and the loops build a fresh QueryRequest for each row. The
// extra argument changes with the type: type 24 gets a pointer to a sequence number, types 19, 20
// and 25 get a RemoteTarget. The values of the target below come back in the expected results,
// such as disk 2 as hdd_num=2.
RemoteTarget TestTarget() {
  RemoteTarget target{};
  std::strcpy(target.user_name, "viewer");
  std::strcpy(target.password, "pass");
  std::strcpy(target.address, "192.168.1.9");
  std::strcpy(target.port_text, "81");
  std::strcpy(target.search_command, "latest");
  target.disk_number = 2;
  target.list_number = 30;
  return target;
}

// The url leaves out the part up to cgi-bin/, because one table expects the connection's address
// there and the other the target's.
struct QueryCase {
  int32_t type;
  const char* url;
  int32_t reply_limit;
  int32_t clear_flag;
};

TEST(QueryRequests, EveryTypeOnTheConnection) {
  constexpr QueryCase kCases[] = {
      {1, "user/Config.cgi?action=get&category=*", 1048576, 1},
      {2, "user/Config.cgi?action=get&category=General.*", 1024, 1},
      {3, "user/Config.cgi?action=get&category=Network.*", 4096, 1},
      {4, "user/Config.cgi?action=get&category=Notification.*", 1024, 1},
      {5, "user/Config.cgi?action=get&category=Video.*", 1024, 1},
      {6, "user/Config.cgi?action=get&category=Camera.*", 30720, 1},
      {7, "user/Config.cgi?action=get&category=DVR.*", 30720, 1},
      {8, "user/Config.cgi?action=get&category=DVR.Camera.*", 6144, 1},
      {10, "guest/UserInfo.cgi?action=get", 10240, 1},
      {12, "supervisor/PwdGrp.cgi?action=get&param=max_user", 10240, 1},
      {13, "supervisor/Firmware.cgi?action=get&information=version", 1024, 1},
      {14, "supervisor/Time.cgi?action=get", 1024, 1},
      {15, "supervisor/Log.cgi?action=query&type=event_log&command=latest&log_num=18&log_type=ALL", 4096, 1},
      {16, "supervisor/Log.cgi?action=query&type=event_log&command=backward&log_num=18&log_type=ALL", 4096, 1},
      {17, "supervisor/Log.cgi?action=query&type=event_log&command=forward&log_num=18&log_type=ALL", 4096, 1},
      {21, "user/PTZ.cgi?action=query&info=ptz_limit", 1024, 1},
      {22, "user/PTZ.cgi?action=query&info=location", 1024, 1},
      {23, "user/PTZ.cgi?action=query&info=preset_list", 4096, 1},
      {24, "user/Config.cgi?action=get&category=Camera.Cruise.Seq3.AnchorNo", 1024, 0},
      {26, "user/Config.cgi?action=get&protocol=static&category=Network.*", 4096, 1},
  };
  const RequestContext connection = TestContext();
  // Passed for every row, but it shows only in the URL of type 24, as Seq3.
  const int32_t sequence = 3;
  for (const QueryCase& row : kCases) {
    QueryRequest query;
    ASSERT_TRUE(BuildQuery(row.type, &connection, &sequence, query)) << row.type;
    EXPECT_EQ(query.url.url(), std::string(kTestBase) + row.url) << row.type;
    EXPECT_EQ(query.credentials, "admin:secret");
    EXPECT_EQ(query.reply_limit, row.reply_limit) << row.type;
    EXPECT_EQ(query.clear_flag, row.clear_flag) << row.type;
  }
}

TEST(QueryRequests, RemoteTargetTypesTakeAddressAndCredentialsFromTheTarget) {
  constexpr QueryCase kCases[] = {
      {19, "supervisor/NetworkBk.cgi?action=query&type=hdd", 1024, 1},
      {20, "supervisor/NetworkBk.cgi?action=query&type=search_list&command=latest&hdd_num=2&list_num=30&list_type=ALL",
       1048576, 1},
      {25, "guest/Login.cgi?", 2048, 1},
  };
  const RemoteTarget target = TestTarget();
  for (const QueryCase& row : kCases) {
    // Without a connection as well as with one.
    const RequestContext connection = TestContext();
    // The cast is needed because the list cannot deduce one element type from a bare nullptr and a
    // pointer.
    for (const RequestContext* on : {static_cast<const RequestContext*>(nullptr), &connection}) {
      QueryRequest query;
      ASSERT_TRUE(BuildQuery(row.type, on, &target, query)) << row.type;
      EXPECT_EQ(query.url.url(), std::string("http://192.168.1.9:81/cgi-bin/") + row.url);
      EXPECT_EQ(query.credentials, "viewer:pass");
      EXPECT_EQ(query.reply_limit, row.reply_limit);
    }
  }
}

TEST(QueryRequests, UnknownTypesMissingTargetsAndUnsafeValuesBuildNothing) {
  const RequestContext connection = TestContext();
  // 9, 11 and 18 are the gaps between the handled types; the others lie outside 1 to 26.
  for (const int32_t type : {0, 9, 11, 18, 27, 255, -1}) {
    QueryRequest query;
    EXPECT_FALSE(BuildQuery(type, &connection, nullptr, query)) << type;
  }
  QueryRequest query;
  // Type 1 lacks its connection, type 24 its sequence and type 25 its target, which the connection
  // does not replace.
  EXPECT_FALSE(BuildQuery(1, nullptr, nullptr, query));
  EXPECT_FALSE(BuildQuery(24, &connection, nullptr, query));
  EXPECT_FALSE(BuildQuery(25, &connection, nullptr, query));

  // The first value would add a second hdd_num beside the one made from disk_number; the others
  // hold a hash or a control character.
  for (const char* search : {"latest&hdd_num=9", "a#b", "a\rb", "a\nb", "a\tb", "\x7f"}) {
    RemoteTarget target = TestTarget();
    std::strcpy(target.search_command, search);
    QueryRequest refused;
    EXPECT_FALSE(BuildQuery(20, nullptr, &target, refused)) << search;
  }
  // A target text without its NUL is read up to its width only.
  RemoteTarget target = TestTarget();
  // Overwrites every byte of the array, so no NUL is left to end it. The expected URL has exactly
  // that many letters before :81, and one byte read too far would break the match.
  std::memset(target.address, 'a', sizeof target.address);
  QueryRequest bounded;
  ASSERT_TRUE(BuildQuery(19, nullptr, &target, bounded));
  EXPECT_EQ(bounded.url.url(), "http://" + std::string(sizeof target.address, 'a') + ":81/cgi-bin/"
                                   "supervisor/NetworkBk.cgi?action=query&type=hdd");
}

}  // namespace
}  // namespace dvr::devconfig
