// dvrhost's messages and exit codes, as a table: what the command line gets
// wrong ends with exit code 2 before any device is contacted or any folder
// made; a device's refusal shows the device's own answer, and a refusal by
// the library is not passed off as the device's.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reference/dvrhost/dvrhost_run_fixture.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;

class DvrhostMessages : public DvrhostFixture {};

TEST_F(DvrhostMessages, ExitCodesAndMessages) {
  const std::string recorder = "127.0.0.1:" + std::to_string(recorder_.port());
  const std::string camera = "127.0.0.1:" + std::to_string(camera_.port());
  struct Case {
    std::string name;
    std::string arguments;
    int exit_status;
    std::string message;  // in standard error, or standard output for --version
  };
  const std::vector<Case> cases = {
      {"unknown command", "frobnicate", kExitBadArguments, "no command named frobnicate"},
      {"no command", "", kExitBadArguments, "name a command"},
      {"version", "--version", kExitOk, "dvrhost 1."},
      {"address with its port", "config get --address " + recorder + " general", kExitOk, ""},
      {"address with a blank", "config get --address '127.0.0.1 x' general", kExitBadArguments, "blank"},
      {"port twice", "config get --address " + recorder + " --port 80 general", kExitBadArguments, "port is given twice"},
      {"port not a number", "config get --address 127.0.0.1:http general", kExitBadArguments, "not ADDRESS or ADDRESS:PORT"},
      {"device refuses", "config set --address " + camera + " preset-update '{\"number\": 5, \"pan\": 900}'",
       kExitFailure, "the device refused preset-update: -2 ERROR: no such preset"},
      {"library refuses", "config set --address " + recorder + " --device-title 'A&B'", kExitFailure,
       "the library did not send change-configuration"},
      {"download folder with a blank", "download --address " + recorder + " --folder 'with blank'", kExitBadArguments,
       "may not hold a blank"},
      {"record to a bad address", "record --address 'a b' --folder made-by-record", kExitBadArguments, "blank"},
      {"download from a bad address", "download --address 'a b' --folder made-by-download", kExitBadArguments, "blank"},
      {"a URL with a named device", "live --url http://127.0.0.1:9/cam.mjpg --device Gate", kExitBadArguments,
       "--url excludes --device"},
      {"a URL with an address", "record --url http://127.0.0.1:9/cam.mjpg --address 127.0.0.1 --folder made-by-record",
       kExitBadArguments, "excludes"},
      {"a URL holding a password", "live --url http://admin:secret@127.0.0.1:9/cam.mjpg", kExitBadArguments,
       "--user and --password"},
      {"snapshot into no folder", "live --address " + recorder + " --snapshot no-folder/x.png", kExitBadArguments,
       "no folder"},
      {"demo with a recorder alone", "demo --recorder " + recorder + " --work-folder made-by-demo", kExitBadArguments,
       "--recorder requires --camera"},
      {"demo with a bad camera", "demo --recorder " + recorder + " --camera 127.0.0.1:x --work-folder made-by-demo",
       kExitBadArguments, "not ADDRESS or ADDRESS:PORT"},
  };
  for (const Case& c : cases) {
    const DvrhostRun run = Dvrhost(c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.name << ": " << run.errors;
    EXPECT_NE((run.errors + run.out).find(c.message), std::string::npos) << c.name << ": " << run.errors;
    EXPECT_EQ((run.errors + run.out).find("secret"), std::string::npos) << c.name << " shows a password";
    if (c.exit_status != kExitOk) {
      EXPECT_EQ(run.errors.find("Exception"), std::string::npos) << c.name;
    }
  }
  // The refusal by the library sent nothing; the device kept its title.
  EXPECT_NE(recorder_.Value("General.DeviceTitle").value_or(""), "A&B");
  for (const char* folder : {"made-by-record", "made-by-download", "made-by-demo", "with blank"}) {
    EXPECT_FALSE(fs::exists(Work(folder))) << folder << " was made for a command that was refused";
  }
}

// The README's preset example, on a fresh camera: store a preset, then update it.
TEST_F(DvrhostMessages, ReadmePresetExampleWorksOnAFreshCamera) {
  const DvrhostRun stored = Dvrhost("ptz " + At(camera_) + " --add-preset Gate");
  ASSERT_EQ(stored.exit_status, 0) << stored.errors;
  const DvrhostRun updated =
      Dvrhost("config set " + At(camera_) + " preset-update --file - <<'END'\n{\"number\": 1, \"pan\": 900}\nEND\n");
  ASSERT_EQ(updated.exit_status, 0) << updated.errors;
  const DvrhostRun presets = Dvrhost("--json config get " + At(camera_) + " camera");
  EXPECT_NE(presets.out.find("\"Gate\""), std::string::npos) << presets.out.substr(0, 2000);
}

// Without DVR_AUDIO_DEVICE, on a machine with neither a sound card nor a
// sound server, one line says that sound is off, and the status says so.
TEST_F(DvrhostMessages, NoSoundMachineSaysSoOnce) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev/snd", error)) {
    if (entry.path().filename().string().starts_with("pcmC")) GTEST_SKIP() << "this machine has a sound card";
  }
  const DvrhostRun run = Dvrhost("live " + At(recorder_) + " --seconds 1",
                                 "env -u DVR_AUDIO_DEVICE -u PULSE_SERVER XDG_RUNTIME_DIR= ");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "dvrhost: no sound card or sound server: sound off (DVR_AUDIO_DEVICE names an ALSA device)\n");
  EXPECT_NE(run.out.find("sound off"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("sound on"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace dvr::test
