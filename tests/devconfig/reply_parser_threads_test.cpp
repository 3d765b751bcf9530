// Parses on several threads at once, from the first use of the key tables
// on: each thread reads its own record and sees only its own reply.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device_config.h"
#include "devconfig/config_reply_parser.h"

namespace dvr::devconfig {
namespace {

// Thread numbers index the camera channels and name the keys CH1 to CH6, so this count must stay
// within the channels a record has.
constexpr int kThreads = 6;
constexpr int kRounds = 200;

TEST(ReplyParserThreadsTest, ConcurrentParsesKeepToTheirOwnRecords) {
  const std::string url = "http://192.0.2.7/cgi-bin/user/Config.cgi?action=get&category=*";
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int thread = 0; thread < kThreads; ++thread) {
    // The thread number is captured by value because the loop goes on changing it. The url and the
    // failure counts are captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, thread] {
      const std::string number = std::to_string(thread + 1);
      const std::string reply = "0\nOK\nGeneral.TurboStep=" + number + "\nDVR.Camera.CH" + number + ".Title=T" + number +
                                "\nCamera.Preset.Count=1\nCamera.Preset.P" + number + ".No=" + number + "\n";
      // One record serves all rounds of its thread. Thread 2 expects turbo step 3, title "T3" and
      // preset number 3, which lands in entry 0 although its key says P3.
      auto config = std::make_unique<DeviceConfig>();
      for (int round = 0; round < kRounds; ++round) {
        const int32_t result =
            ParseConfigReply(url.c_str(), reply.data(), static_cast<int32_t>(reply.size()), config.get(), 1);
        const std::string title = config->dvr.camera_channels[thread].title;
        if (result != 1 || config->general.turbo_step != thread + 1 || title != "T" + number ||
            config->camera.presets[0].number != thread + 1) {
          // Each thread counts in its own element, so no lock is needed, and the counts are read
          // only after the joins.
          ++failures[thread];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(failures[thread], 0) << "thread " << thread;
}

}  // namespace
}  // namespace dvr::devconfig
