// The CPU time the process spends while 16 devices stay unreachable: every
// connection is broken and every relogin attempt fails at once, so the
// library's relogin worker keeps retrying for the whole run. The library is
// loaded as a host loads it (dlopen), with the system clock.
//
// Run: build/bench/live/unreachable_devices_cpu [--seconds N]   (default 180)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/live/system/streamdesk_host.h"
#include "tests/support/test_live_engine.h"

namespace {

using dvr::test::EngineCall;
using dvr::test::EngineOperation;

constexpr int kDevices = STREAMDESK_SLOT_COUNT;
constexpr int kDefaultSeconds = 180;
constexpr int kConnectionBroken = -1;

// Covers every thread of the process, so the library's own threads are counted as well as this
// one. A timeval of 1 s and 250,000 µs becomes 1.25.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  constexpr double kMicrosecondsPerSecond = 1e6;
  auto seconds = [&](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / kMicrosecondsPerSecond;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the recorded Connect calls whose block has relogin_marker 1 and passes over those without
// a block. It goes through the whole call log, so attempts made just before the timed interval
// count too.
int ReloginAttempts(const dvr::test::TestLiveEngine& engine) {
  int attempts = 0;
  for (const EngineCall& call : engine.Calls(EngineOperation::kConnect)) {
    if (call.block != nullptr && call.block->relogin_marker == 1) ++attempts;
  }
  return attempts;
}

// A missing value or an unknown option gives false. atoi turns text that is no number into 0,
// which the final test rejects along with negative values.
bool ParseSeconds(int argc, char** argv, int* seconds) {
  *seconds = kDefaultSeconds;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--seconds") == 0 && index + 1 < argc) {
      *seconds = std::atoi(argv[++index]);
      continue;
    }
    return false;
  }
  return *seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 0;
  if (!ParseSeconds(argc, argv, &seconds)) {
    std::fprintf(stderr, "usage: %s [--seconds N]   (default %d)\n", argv[0], kDefaultSeconds);
    return 2;
  }
  setenv("DVR_AUDIO_DEVICE", "null", 1);
  dvr::test::StreamdeskHost streamdesk;
  if (!streamdesk.ok()) {
    std::fprintf(stderr, "cannot bind libStreamdesk.so: %s\n", streamdesk.error().c_str());
    return 1;
  }
  dvr::test::TestLiveEngine engine;
  streamdesk->LiveDllInitial(nullptr, nullptr, engine.engine());
  for (int device = 1; device <= kDevices; ++device) {
    LoginParams params{};
    std::snprintf(params.address, sizeof params.address, "10.2.0.%d", device);
    const int sound_on = 0;
    // The result must equal the loop's number, because the errors below are reported by that same
    // number.
    if (streamdesk->Login(0, nullptr, &params, &sound_on, 0) != device) {
      std::fprintf(stderr, "login of device %d failed\n", device);
      return 1;
    }
  }
  // From now on every device is unreachable: Connect fails at once.
  engine.SetResult(EngineOperation::kConnect, 0);
  // Comes after Connect has been set to fail; the other way round, an early relogin could succeed
  // and leave a device connected.
  for (int device = 1; device <= kDevices; ++device) engine.ReportError(device, kConnectionBroken);

  // Read after the logins and the breaks, so their cost on this thread stays out. This thread then
  // sleeps and adds next to nothing itself.
  const double cpu_before = CpuSeconds();
  const auto real_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = CpuSeconds() - cpu_before;
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_before).count();
  // The log is searched after both clocks were read, so that work is not charged to the library.
  const int attempts = ReloginAttempts(engine);

  std::printf("unreachable devices:   %d\n", kDevices);
  std::printf("real time:             %.1f s\n", real);
  std::printf("CPU time (user+sys):   %.4f s\n", cpu);
  // For example, 0.9 s of CPU time over 180 s is 0.5 % of one core.
  std::printf("CPU share of one core: %.4f %%\n", 100.0 * cpu / real);
  std::printf("relogin attempts:      %d (%.2f per second)\n", attempts, static_cast<double>(attempts) / real);
  // Called explicitly while the engine still exists: it was declared after the host, so it is
  // destroyed first.
  streamdesk->LiveDllClose();
  return 0;
}
