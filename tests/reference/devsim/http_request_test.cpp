// How a device reads a request text: the path and the arguments in order,
// percent-decoded, '+' kept; the log's masking of passwords and its bound.
#include <gtest/gtest.h>

#include "reference/devsim/http_request.h"
#include "reference/devsim/request_log.h"
#include "tests/reference/devsim/json_text.h"

namespace dvr::devsim {
namespace {

TEST(HttpRequestText, SplitsPathAndArgumentsInOrder) {
  HttpRequest request;
  // One URI with the odd cases together: the empty pieces after '?' and in "&&" give no argument,
  // "flag" without '=' gets an empty value, the cut escape "%4" stays as it is, and "%41" becomes
  // "A".
  SplitUri("/cgi-bin/user/Cruise.cgi?&mode=AutoPan&name=Back%20Door&flag&name=second&plus=a+b&bad=%4&&x=%41", &request);
  EXPECT_EQ(request.path, "/cgi-bin/user/Cruise.cgi");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"mode", "AutoPan"}, {"name", "Back Door"}, {"flag", ""}, {"name", "second"},
      {"plus", "a+b"},     {"bad", "%4"},         {"x", "A"}};
  EXPECT_EQ(request.query, expected);
  EXPECT_EQ(request.Argument("name"), "Back Door");  // the first of two
  EXPECT_FALSE(request.Argument("none").has_value());

  // The same request object is filled again, so the seven old arguments must go. Without a '?' the
  // '&' is part of the path.
  SplitUri("/OPTION:SET_PARAMETER&audio_ch=2", &request);
  EXPECT_EQ(request.path, "/OPTION:SET_PARAMETER&audio_ch=2");
  EXPECT_TRUE(request.query.empty());
}

TEST(HttpRequestText, LogMasksEveryPasswordArgument) {
  // Names match in either case and also behind a dotted prefix, but "pwdx" shows that a name
  // merely starting with "pwd" is kept.
  EXPECT_EQ(MaskPasswords("/a?user=u&pwd=secret&PWD=x&Network.FTP.Password=p&password=q&pwdx=keep"),
            "/a?user=u&pwd=***&PWD=***&Network.FTP.Password=***&password=***&pwdx=keep");
  EXPECT_EQ(MaskPasswords("/kmx/device"), "/kmx/device");
}

TEST(RequestLogCapacity, KeepsTheNewestEntriesWithTheirNumbers) {
  constexpr std::size_t kCapacity = 10;
  RequestLog log(kCapacity);
  // 15 entries go into room for 10: numbers 1 to 5 drop out and 6 to 15 stay, so dropping never
  // renumbers.
  for (std::size_t i = 0; i < kCapacity + 5; ++i) log.Add({{"uri", "/kmx/device"}});
  EXPECT_EQ(log.size(), kCapacity);
  const auto entries = dvr::test::ParseJson(log.Json());
  ASSERT_EQ(entries.size(), kCapacity);
  EXPECT_EQ(entries.front()["seq"], 6);
  EXPECT_EQ(entries.back()["seq"], kCapacity + 5);
}

}  // namespace
}  // namespace dvr::devsim
