// The reference live engine's CPU cost per picture against a bare
// TurboJPEG decode of the same JPEG to BGRA, in rounds that take turns in one
// run, and whether 16 MJPEG connections of 704 x 576 at 25 pictures a second
// are sustained on two cores without a dropped picture.
//
//   live_engine_cpu [--connections N] [--rounds R] [--seconds S] [--cores LIST|none]
//
// The process pins itself to two cores before it starts a thread (the first
// two of the cores it may run on, sched_getaffinity, unless --cores names
// others of them), so the servers, the engine and the bare decode all share
// those cores. Each round measures the engine for S seconds (display mode 2)
// and then the bare decode (the engine in mode 0, which only reads each
// picture's header); the connections stream throughout. Figures on stdout.
#include <sched.h>
#include <time.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live_records.h"
#include "reference/live_engine/reference_live_engine.h"
#include "tests/reference/live_engine/scripted_device.h"
#include "tests/reference/live_engine/test_pictures.h"

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kFrameRate = 25;
constexpr int kJpegQuality = 80;
constexpr int kMaxConnections = 16;
constexpr double kBareSeconds = 1.0;
constexpr double kWarmUpSeconds = 1.0;
// Time for a change of display mode to reach every connection's thread.
constexpr double kSettleSeconds = 0.2;
constexpr int kDefaultRounds = 7;
constexpr int kCoresUsed = 2;
constexpr double kGoalRatio = 1.1;
// Pictures a server may be ahead of its client at the end (socket buffers)
// and behind its own timetable (scheduling), without a picture dropped.
constexpr int kAllowedBacklog = 10;

// The clock chosen decides the meaning: CLOCK_MONOTONIC gives elapsed time, the thread and process
// clocks give CPU time used.
double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Per-slot figures gathered on the engine's threads.
struct SlotFigures {
  std::atomic<int> frames{0};  // compressed pictures received, in every mode
  std::atomic<int> window_pictures{0};
  double first_cpu = -1;  // thread CPU seconds at the first picture in the window
  double last_cpu = -1;
};

std::atomic<bool> measuring{false};
// Slots are numbered from 1, so element 0 stays unused.
SlotFigures slots[kMaxConnections + 1];

int OnPicture(unsigned char slot, long address, long) {
  const auto* frame = reinterpret_cast<const LiveFrame*>(static_cast<intptr_t>(address));
  volatile uint8_t touch = static_cast<const uint8_t*>(frame->pixels)[0];
  (void)touch;
  SlotFigures& figures = slots[slot];
  if (!measuring.load()) return 0;
  const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
  if (figures.first_cpu < 0) figures.first_cpu = cpu;
  figures.last_cpu = cpu;
  ++figures.window_pictures;
  return 0;
}
int OnBits(unsigned char slot, long address, long) {
  const auto* bits = reinterpret_cast<const LiveBits*>(static_cast<intptr_t>(address));
  if (bits->kind != 3) ++slots[slot].frames;
  return 0;
}
int OnSound(unsigned char, long, long) { return 1; }
std::atomic<int> breaks{0};
int OnCallError(int, int, int, int) {
  ++breaks;
  return 0;
}

// The cores to run on: those listed (each must be allowed), or the first
// kCoresUsed of the allowed set; empty when that cannot be.
std::vector<int> ChooseCores(const std::string& listed) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
  std::vector<int> cores;
  if (listed.empty()) {
    for (int core = 0; core < CPU_SETSIZE && static_cast<int>(cores.size()) < kCoresUsed; ++core) {
      if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    }
    return cores;
  }
  std::size_t at = 0;
  while (at < listed.size()) {
    const int core = std::atoi(listed.c_str() + at);
    if (core < 0 || core >= CPU_SETSIZE || !CPU_ISSET(core, &allowed)) return {};
    cores.push_back(core);
    const std::size_t comma = listed.find(',', at);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return cores;
}

bool PinTo(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int core : cores) CPU_SET(core, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string CoreList(const std::vector<int>& cores) {
  std::string text;
  for (const int core : cores) text += (text.empty() ? "" : ",") + std::to_string(core);
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// CPU seconds of one bare decode, over kBareSeconds of decoding.
double BareDecodeSeconds(const std::vector<uint8_t>& jpeg) {
  tjhandle decompressor = tjInitDecompress();
  std::vector<uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4);
  int decoded = 0;
  const double wall_start = Seconds(CLOCK_MONOTONIC);
  const double cpu_start = Seconds(CLOCK_THREAD_CPUTIME_ID);
  while (Seconds(CLOCK_MONOTONIC) - wall_start < kBareSeconds) {
    // The 0 after the width is the row pitch and means tightly packed rows, here 704 x 4 = 2816
    // bytes, which matches the buffer.
    if (tjDecompress2(decompressor, jpeg.data(), static_cast<unsigned long>(jpeg.size()), bgra.data(), kWidth, 0,
                      kHeight, TJPF_BGRA, 0) != 0) {
      std::fprintf(stderr, "libjpeg-turbo: %s\n", tjGetErrorStr2(decompressor));
      break;
    }
    ++decoded;
  }
  const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  tjDestroy(decompressor);
  return decoded > 0 ? cpu / decoded : 0;
}

void SetAllDisplayModes(LiveEngine* engine, int connections, int mode) {
  for (int slot = 1; slot <= connections; ++slot) engine->ops->SetDisplayMode(engine, slot, mode);
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
}

// The engine's CPU seconds a picture over seconds of streaming in mode 2.
double EngineRoundSeconds(LiveEngine* engine, int connections, double seconds, int* pictures_measured) {
  SetAllDisplayModes(engine, connections, 2);
  for (int slot = 1; slot <= connections; ++slot) {
    slots[slot].first_cpu = -1;
    slots[slot].last_cpu = -1;
    slots[slot].window_pictures.store(0);
  }
  measuring.store(true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  measuring.store(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a picture in its callback finishes
  double cpu = 0;
  int measured = 0;
  for (int slot = 1; slot <= connections; ++slot) {
    const SlotFigures& figures = slots[slot];
    const int pictures = figures.window_pictures.load();
    if (pictures > 1) {
      cpu += figures.last_cpu - figures.first_cpu;
      measured += pictures - 1;
    }
  }
  *pictures_measured = measured;
  return measured > 0 ? cpu / measured : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int connections = kMaxConnections;
  int rounds = kDefaultRounds;
  double seconds = 2.0;
  std::string listed_cores;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string option = argv[index];
    if (option == "--connections") connections = std::atoi(argv[index + 1]);
    if (option == "--rounds") rounds = std::atoi(argv[index + 1]);
    if (option == "--seconds") seconds = std::atof(argv[index + 1]);
    if (option == "--cores") listed_cores = argv[index + 1];
  }
  if (connections < 1 || connections > kMaxConnections || seconds <= 0 || rounds < 1) {
    std::fprintf(stderr, "usage: %s [--connections 1..16] [--rounds R] [--seconds S] [--cores LIST|none]\n", argv[0]);
    return 2;
  }
  std::string core_text = "all allowed";
  if (listed_cores != "none") {
    const std::vector<int> cores = ChooseCores(listed_cores);
    if (cores.empty() || !PinTo(cores)) {
      std::fprintf(stderr, "cannot run on cores %s (not in the allowed set?)\n",
                   listed_cores.empty() ? "of the allowed set" : listed_cores.c_str());
      return 2;
    }
    core_text = CoreList(cores);
  }
  const std::vector<uint8_t> jpeg = dvr::test::SceneJpeg(kWidth, kHeight, kJpegQuality);
  std::printf("picture: %dx%d JPEG, %zu bytes, quality %d, 4:2:0; cores: %s\n", kWidth, kHeight, jpeg.size(),
              kJpegQuality, core_text.c_str());

  std::vector<std::unique_ptr<dvr::test::ScriptedDevice>> devices;
  for (int index = 0; index < connections; ++index) {
    dvr::test::ScriptedDeviceScript script;
    script.width = kWidth;
    script.height = kHeight;
    script.picture_interval = std::chrono::milliseconds(1000 / kFrameRate);
    script.jpeg = jpeg;
    devices.push_back(std::make_unique<dvr::test::ScriptedDevice>(script));
  }
  ReferenceLiveEngineSettings settings;
  ReferenceLiveEngineDefaults(&settings);
  LiveEngine* engine = ReferenceLiveEngineCreate(&settings);
  const LiveEntryPoints entry_points{&OnBits, &OnSound, &OnPicture, &OnCallError};
  engine->ops->RegisterCallbacks(engine, &entry_points);
  for (int slot = 1; slot <= connections; ++slot) {
    ConnectBlock block{};
    std::strcpy(block.address, "127.0.0.1");
    block.port = devices[static_cast<std::size_t>(slot - 1)]->port();
    std::strcpy(block.user_name, "admin");
    std::strcpy(block.password, "admin");
    int32_t number = slot;
    if (engine->ops->Connect(engine, &number, &block, sizeof block, 0) != 1 || engine->ops->Start(engine, slot) != 1) {
      std::fprintf(stderr, "connection %d did not start\n", slot);
      return 1;
    }
    engine->ops->SetDisplayMode(engine, slot, 2);  // pictures, no sound: the cost measured is the pictures'
  }

  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  std::vector<int> frames_before;
  std::vector<int> sent_before;
  for (int slot = 1; slot <= connections; ++slot) {
    frames_before.push_back(slots[slot].frames.load());
    sent_before.push_back(devices[static_cast<std::size_t>(slot - 1)]->PicturesSent());
  }
  const double process_start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double wall_start = Seconds(CLOCK_MONOTONIC);

  std::vector<double> ratios;
  std::printf("round  engine ms/picture  bare ms/picture  ratio\n");
  for (int round = 1; round <= rounds; ++round) {
    int measured = 0;
    const double engine_seconds = EngineRoundSeconds(engine, connections, seconds, &measured);
    SetAllDisplayModes(engine, connections, 0);
    const double bare = BareDecodeSeconds(jpeg);
    const double ratio = bare > 0 ? engine_seconds / bare : 0;
    ratios.push_back(ratio);
    std::printf("%5d  %17.3f  %15.3f  %5.3f  (%d pictures)\n", round, engine_seconds * 1e3, bare * 1e3, ratio,
                measured);
  }
  SetAllDisplayModes(engine, connections, 2);
  const double wall = Seconds(CLOCK_MONOTONIC) - wall_start;
  const double process_cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start;

  // Every picture a server sent reached the engine (in every mode, as a
  // compressed frame), and every server kept its timetable.
  const double expected = wall * kFrameRate;
  int received = 0;
  int sent = 0;
  int worst_backlog = 0;
  int worst_lag = 0;
  for (int slot = 1; slot <= connections; ++slot) {
    const auto index = static_cast<std::size_t>(slot - 1);
    const int slot_sent = devices[index]->PicturesSent() - sent_before[index];
    const int slot_received = slots[slot].frames.load() - frames_before[index];
    sent += slot_sent;
    received += slot_received;
    worst_backlog = std::max(worst_backlog, slot_sent - slot_received);
    worst_lag = std::max(worst_lag, static_cast<int>(expected) - slot_sent);
  }
  engine->ops->RegisterCallbacks(engine, nullptr);
  ReferenceLiveEngineDestroy(engine);

  const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("engine / bare TurboJPEG over %d rounds: median %.3fx, range %.3fx .. %.3fx (goal: median %.2fx or less)\n",
              rounds, Median(ratios), *lowest, *highest, kGoalRatio);
  std::printf("%d connections x %d pictures/s for %.1f s: %d pictures expected a connection, %d sent in all, %d "
              "received; worst backlog %d, worst lag behind the timetable %d, breaks %d\n",
              connections, kFrameRate, wall, static_cast<int>(expected), sent, received, worst_backlog, worst_lag,
              breaks.load());
  std::printf("process CPU (engine, loopback servers and the bare decode): %.2f cores of %s\n", process_cpu / wall,
              core_text.c_str());
  const bool sustained =
      worst_backlog <= kAllowedBacklog && worst_lag <= kAllowedBacklog && breaks.load() == 0;
  std::printf("sustained without dropped pictures: %s\n", sustained ? "yes" : "no");
  return 0;
}
