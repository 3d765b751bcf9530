// The configuration exports driven as a host drives them: libStreamdesk.so
// loaded with dlopen, the exports found by name, a recorder of type 31
// logged in on the test engine, the whole configuration read, titles and
// timers changed, and the requests the engine received checked.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device_config.h"
#include "tests/live/system/streamdesk_host.h"
#include "tests/support/loaded_module.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_live_engine.h"

namespace dvr::test {
namespace {

// Runs a read, a change and a refused change through the exported functions, with an HTTP hook in
// the test engine answering in place of a device. SetUp finds the exports, installs the hook and
// starts the library; the test then logs in, and the slot it gets links each configuration call to
// the address and credentials of that login. One DeviceConfig is read, edited and sent back, so
// values the test leaves alone still come from the first reply.
constexpr char kAddress[] = "192.168.7.40";
constexpr uint16_t kPort = 8001;
constexpr uint16_t kTitleRecorder = 31;
constexpr char kBase[] = "http://192.168.7.40:8001/cgi-bin/";

// Two status lines come before the key=value lines. Timer values are hex without a prefix, so ff
// is read as 0xFF, and L2 fills record_timer_lines[1].
constexpr char kWholeConfigReply[] =
    "0\nOK\n"
    "General.DeviceTitle=Shop\n"
    "DVR.Camera.CH1.Title=Door\n"
    "DVR.Camera.CH2.Title=Till\n"
    "DVR.Timer.Record.Enable=ON\n"
    "DVR.Timer.Record.L2.Time=0,ff,1,2,3,4\n"
    "DVR.Misc.DateFormat=1\n";

class ConfigHostTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("DVR_AUDIO_DEVICE", "null", 1);
    ASSERT_TRUE(streamdesk_.ok()) << streamdesk_.error();
    module_.Require(&get_device_config_, "GetDeviceConfig");
    module_.Require(&set_device_config_, "SetDeviceConfig");
    // Set for any slot, because the slot number is known only after the login.
    engine_.SetDeviceType(kAnySlot, kTitleRecorder);
    engine_.SetHttpGetHook([](int32_t, const std::string&, const std::string& url, char* reply, int32_t* length) {
      const std::string text = url.find("category=*") != std::string::npos ? kWholeConfigReply : "0\nOK\n";
      // On entry length holds the room in the reply buffer, and on return the bytes written. The
      // copy is cut to that room and adds no NUL.
      const auto size = std::min<std::size_t>(text.size(), static_cast<std::size_t>(*length));
      std::memcpy(reply, text.data(), size);
      *length = static_cast<int32_t>(size);
      return 1;
    });
    ASSERT_EQ(streamdesk_->LiveDllInitial(nullptr, capturist_.handle(), engine_.engine()), 1);
    // Reached only when the start succeeded. GoogleTest calls TearDown even after a failed ASSERT
    // in SetUp, and the flag keeps it from closing a library that never started.
    live_ = true;
  }
  void TearDown() override {
    if (live_) streamdesk_->LiveDllClose();
  }

  int LoginRecorder() {
    LoginParams params{};
    std::strcpy(params.address, kAddress);
    params.port = kPort;
    std::strcpy(params.user_name, "operator");
    std::strcpy(params.password, "pass word");
    const int sound_on = 0;
    return streamdesk_->Login(0, window_.handle(), &params, &sound_on, 0xFFFF);
  }

  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const EngineCall& call : engine_.Calls(EngineOperation::kHttpGet)) urls.push_back(call.url);
    return urls;
  }

  // Members are destroyed in reverse order, after TearDown has closed the library, so the engine
  // and the capturist client outlive the close. Keep them declared after the two library members.
  StreamdeskHost streamdesk_;
  LoadedModule module_{StreamdeskLibraryPath()};
  // Taking the type from the header's declaration keeps the pointer in step with the export's
  // signature without linking to it.
  decltype(&::GetDeviceConfig) get_device_config_ = nullptr;
  decltype(&::SetDeviceConfig) set_device_config_ = nullptr;
  TestCapturistClient capturist_;
  TestLiveEngine engine_;
  TestHostWindow window_;
  bool live_ = false;
};

TEST_F(ConfigHostTest, ReadTheWholeConfigurationThenChangeTitlesAndTimers) {
  const int slot = LoginRecorder();
  ASSERT_GE(slot, 1);
  // Drops any calls made during login, so that the list checked below starts with the read.
  engine_.ClearCalls();

  auto config = std::make_unique<DeviceConfig>();
  ASSERT_EQ(get_device_config_(slot, 1, nullptr, config.get()), 1);
  EXPECT_STREQ(config->general.device_title, "Shop");
  EXPECT_STREQ(config->dvr.camera_channels[1].title, "Till");
  EXPECT_EQ(config->dvr.record_timer_enabled, 1);
  EXPECT_EQ(config->dvr.record_timer_lines[1].values[1], 0xFF);
  EXPECT_EQ(config->dvr.date_format, 1);

  // The host changes two channel titles, the device title and a timer line.
  config->masks.category_mask = CONFIG_CATEGORY_GENERAL | CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES |
                                CONFIG_CATEGORY_RECORDER_TIMERS;
  config->masks.general_items = CONFIG_GENERAL_DEVICE_TITLE;
  config->masks.recorder_timer_items = CONFIG_TIMERS_RECORD_ENABLE;
  std::strcpy(config->general.device_title, "Shop front");
  std::strcpy(config->dvr.camera_channels[0].title, "Front door");
  // Only channels with this bit are sent. Indexes 0 and 2 become CH1 and CH3, while CH2 keeps its
  // title Till and stays out of the request.
  config->dvr.camera_channels[0].item_mask = DVR_CAMERA_ITEM_TITLE;
  config->dvr.camera_channels[2].item_mask = DVR_CAMERA_ITEM_TITLE;
  std::strcpy(config->dvr.camera_channels[2].title, "Yard");
  config->dvr.record_timer_enabled = 0;
  // Bit 1 picks record_timer_lines[1], sent as L2. Only its first value is edited, to 0xc; the
  // other five go back as they were read, now with a 0x prefix.
  config->dvr.record_timer_line_mask = 0x02;
  config->dvr.record_timer_lines[1].values[0] = 0x0C;
  ASSERT_EQ(set_device_config_(slot, 1, config.get()), 1);

  // Comparing the whole list also proves that all three categories travel in a single set request.
  EXPECT_EQ(Urls(), (std::vector<std::string>{
                        std::string(kBase) + "user/Config.cgi?action=get&category=*",
                        std::string(kBase) + "user/Config.cgi?action=set&General.DeviceTitle=Shop front"
                                             "&DVR.Camera.CH1.Title=Front door&DVR.Camera.CH3.Title=Yard"
                                             "&DVR.Timer.Record.Enable=OFF"
                                             "&DVR.Timer.Record.L2.Time=0xc,0xff,0x1,0x2,0x3,0x4",
                    }));
  for (const EngineCall& call : engine_.Calls(EngineOperation::kHttpGet)) {
    EXPECT_EQ(call.credentials, "operator:pass word");
    EXPECT_EQ(call.slot, slot);
  }
  EXPECT_STREQ(streamdesk_->GetLoginParams(static_cast<unsigned char>(slot))->camera_title, "Shop front");
  // An ASSERT, because the next line subtracts one from the count to reach the latest update.
  ASSERT_GE(capturist_.UpdateTitleCount(), 1);
  EXPECT_STREQ(capturist_.UpdateTitleAt(capturist_.UpdateTitleCount() - 1).address, "Shop front");

  // A title that would add a parameter is refused without a request.
  engine_.ClearCalls();
  // The masks from the first change are still set, so this one bad title must hold back the valid
  // items as well.
  std::strcpy(config->dvr.camera_channels[2].title, "Yard&General.DeviceTitle=x");
  EXPECT_EQ(set_device_config_(slot, 1, config.get()), 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0);
}

}  // namespace
}  // namespace dvr::test
