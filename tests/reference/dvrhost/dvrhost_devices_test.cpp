// dvrhost's address book by name: devices added (a duplicate refused), used
// with --device NAME in place of address, port, user and password, edited
// and removed; the log shows the name beside the address.
#include <string>

#include "tests/reference/dvrhost/dvrhost_run_fixture.h"

namespace dvr::test {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitWrongPassword = 4;

class DvrhostDevices : public DvrhostFixture {};

TEST_F(DvrhostDevices, DevicesAreUsedByName) {
  const std::string recorder = "127.0.0.1:" + std::to_string(recorder_.port());
  // Stored with a wrong password first: --device must use the stored one.
  ASSERT_EQ(Dvrhost("devices add --name Gate --address " + recorder + " --password wrong").exit_status, 0);
  const DvrhostRun same_address = Dvrhost("devices add --name Other --address " + recorder);
  EXPECT_EQ(same_address.exit_status, kExitFailure);
  EXPECT_NE(same_address.errors.find("already has " + recorder + ", as Gate"), std::string::npos) << same_address.errors;
  const DvrhostRun same_name = Dvrhost("devices add --name Gate " + At(camera_));
  EXPECT_EQ(same_name.exit_status, kExitFailure);
  EXPECT_NE(same_name.errors.find("already has a device named Gate"), std::string::npos) << same_name.errors;

  EXPECT_EQ(Dvrhost("live --device Gate --seconds 1").exit_status, kExitWrongPassword);
  ASSERT_EQ(Dvrhost("devices edit Gate --name Front --password admin").exit_status, 0);
  const DvrhostRun general = Dvrhost("--json config get --device Front general");
  ASSERT_EQ(general.exit_status, 0) << general.errors;
  EXPECT_EQ(general.Json()["device_title"], recorder_.Value("General.DeviceTitle").value_or(""));
  // The remote-target queries take the address book's login too.
  EXPECT_EQ(Dvrhost("config get --device Front disks").exit_status, 0);

  const DvrhostRun renamed = Dvrhost("live --device Gate --seconds 1");
  EXPECT_EQ(renamed.exit_status, kExitBadArguments);
  EXPECT_NE(renamed.errors.find("no device named Gate"), std::string::npos) << renamed.errors;
  EXPECT_EQ(Dvrhost("live --device Front --address 127.0.0.1 --seconds 1").exit_status, kExitBadArguments);

  const DvrhostRun devices = Dvrhost("--json devices");
  ASSERT_EQ(devices.Json().size(), 1u) << devices.out;
  EXPECT_EQ(devices.Json()[0]["Name"], "Front");
  EXPECT_EQ(devices.Json()[0]["Port"], recorder_.port());
  EXPECT_EQ(devices.Json()[0]["Password"], "(stored)") << "the password is never shown";

  const DvrhostRun log = Dvrhost("--json log");
  ASSERT_EQ(log.exit_status, 0) << log.errors;
  const nlohmann::json rows = log.Json()["log"];
  ASSERT_FALSE(rows.empty()) << log.out;
  for (const nlohmann::json& row : rows) {
    EXPECT_EQ(row["IP"], "127.0.0.1");
    EXPECT_EQ(row["Device"], "Front") << row.dump();
  }

  ASSERT_EQ(Dvrhost("devices remove Front").exit_status, 0);
  EXPECT_EQ(Dvrhost("--json devices").Json(), nlohmann::json::array());
  EXPECT_EQ(Dvrhost("devices remove Front").exit_status, kExitFailure);
}

}  // namespace
}  // namespace dvr::test
