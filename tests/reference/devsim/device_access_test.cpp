// Who may talk to a simulated device: Basic and Digest against its user
// list, refusals that carry no data, access levels by path, and the log of
// what it received.
#include <gtest/gtest.h>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/http_fetch.h"
#include "tests/reference/devsim/json_text.h"
#include "tests/support/command_output.h"

namespace dvr::devsim {
namespace {

using test::Credentials;
using test::Fetch;
using test::FetchOptions;

// Checks which requests a simulated device answers, using both the shared HTTP helper and the curl
// program. Each test starts its own simulator, gives the device a scheme or a user list, and sends
// requests. It then compares the HTTP status with the body or with the device's JSON log.
// Credentials that are not accepted give 401 and "refused" in the log, while a known user whose
// level is too low gets 403 and "forbidden".
struct AuthCase {
  const char* label;
  AuthScheme device_scheme;
  Credentials sent;
  const char* password;
  long status;
};

// The last row sends the right password by the wrong scheme: a Digest device must not fall back to
// Basic.
constexpr AuthCase kAuthCases[] = {
    {"basic right password", AuthScheme::Basic, Credentials::Basic, "admin", 200},
    {"basic wrong password", AuthScheme::Basic, Credentials::Basic, "admin2", 401},
    {"basic none", AuthScheme::Basic, Credentials::None, "", 401},
    {"digest right password", AuthScheme::Digest, Credentials::Digest, "admin", 200},
    {"digest wrong password", AuthScheme::Digest, Credentials::Digest, "wrong", 401},
    {"digest device sent basic", AuthScheme::Digest, Credentials::Basic, "admin", 401},
};

class AuthTest : public testing::TestWithParam<AuthCase> {};

TEST_P(AuthTest, RightPasswordGetsTheDeviceAndWrongGetsOnlyTheRefusal) {
  const AuthCase& c = GetParam();
  Simulator simulator;
  DeviceOptions options;
  options.auth = c.device_scheme;
  SimulatedDevice& camera = simulator.AddCamera(options);
  ASSERT_NE(camera.port(), 0);

  FetchOptions fetch;
  fetch.credentials = c.sent;
  fetch.password = c.password;
  const auto reply = Fetch(camera.base_url() + "/kmx/device", fetch);
  ASSERT_EQ(reply.curl_code, 0);
  EXPECT_EQ(reply.http_status, c.status);
  if (c.status == 200) {
    EXPECT_NE(reply.body.find("DeviceType=24\n"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("Channels=1\n"), std::string::npos);
    EXPECT_NE(reply.body.find("Name=Camera1\n"), std::string::npos);
  } else {
    EXPECT_EQ(reply.body.find("DeviceType"), std::string::npos) << reply.body;
  }
  const auto log = dvr::test::ParseJson(camera.LogJson());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back()["uri"], "/kmx/device");
  EXPECT_EQ(log.back()["status"], c.status);
  EXPECT_EQ(log.back()["auth"], c.status == 200 ? "ok" : "refused");
}

INSTANTIATE_TEST_SUITE_P(Schemes, AuthTest, testing::ValuesIn(kAuthCases),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "basic none" becomes "basic_none".
                           for (char& ch : name) if (ch == ' ') ch = '_';
                           return name;
                         });

// The curl program, which we did not write, against both schemes.
TEST(AuthWithCurlProgram, BasicAndDigestRightAndWrong) {
  Simulator simulator;
  DeviceOptions basic;
  basic.users = {{"viewer", "s3cret", UserLevel::User}};
  DeviceOptions digest = basic;
  digest.auth = AuthScheme::Digest;
  SimulatedDevice& recorder = simulator.AddRecorder(basic);
  SimulatedDevice& camera = simulator.AddCamera(digest);

  struct Case {
    SimulatedDevice* device;
    const char* flag;
    const char* credentials;
    const char* status;
  };
  const Case cases[] = {{&recorder, "--basic", "viewer:s3cret", "200"},
                        {&recorder, "--basic", "viewer:s3cre", "401"},
                        {&camera, "--digest", "viewer:s3cret", "200"},
                        {&camera, "--digest", "viewer:nope", "401"}};
  for (const Case& c : cases) {
    const dvr::test::CommandOutput run =
        dvr::test::RunCommand(std::string("curl -s --max-time 5 ") + c.flag + " -u " + c.credentials +
                              " -w '\\n%{http_code}' '" + c.device->base_url() + "/kmx/device'");
    EXPECT_EQ(run.exit_status, 0);
    const std::string& out = run.output;
    const std::string status = out.substr(out.rfind('\n') + 1);
    EXPECT_EQ(status, c.status) << c.flag << " " << c.credentials << ": " << out;
    EXPECT_EQ(out.find("DeviceType") != std::string::npos, std::string(c.status) == "200") << out;
  }
}

TEST(AccessLevels, SupervisorPathsNeedASupervisor) {
  Simulator simulator;
  DeviceOptions options;
  options.users = {{"admin", "admin", UserLevel::Supervisor}, {"guest", "guest", UserLevel::Guest}};
  SimulatedDevice& recorder = simulator.AddRecorder(options);
  FetchOptions guest;
  guest.user = "guest";
  guest.password = "guest";
  EXPECT_EQ(Fetch(recorder.base_url() + "/cgi-bin/supervisor/Time.cgi?action=get", guest).http_status, 403);
  EXPECT_EQ(Fetch(recorder.base_url() + "/cgi-bin/user/Config.cgi?action=get&category=*", guest).http_status, 403);
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/device", guest).http_status, 200);
  const auto log = dvr::test::ParseJson(recorder.LogJson());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["auth"], "forbidden");
  EXPECT_EQ(log[0]["user"], "guest");
}

TEST(RequestLog, KeepsEveryRequestInOrderWithPasswordsMasked) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  Fetch(camera.base_url() + "/kmx/device");
  Fetch(camera.base_url() + "/cgi-bin/supervisor/PwdGrp.cgi?action=add&user=bob&pwd=hunter2&grp=USER");
  Fetch(camera.base_url() + "/no/such/thing");
  const std::string text = camera.LogJson();
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  const auto log = dvr::test::ParseJson(text);
  ASSERT_EQ(log.size(), 3u);
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i]["seq"], i + 1);
  EXPECT_EQ(log[1]["uri"], "/cgi-bin/supervisor/PwdGrp.cgi?action=add&user=bob&pwd=***&grp=USER");
  EXPECT_EQ(log[2]["status"], 404);
  EXPECT_EQ(log[0]["method"], "GET");
  EXPECT_EQ(log[0]["user"], "admin");
}

}  // namespace
}  // namespace dvr::devsim
