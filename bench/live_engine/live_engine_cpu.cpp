// The reference live engine's CPU cost per picture and whether 16 MJPEG
// connections of 704 x 576 at 25 pictures a second are sustained on two
// cores, against a bare libjpeg-turbo decode of the same JPEG to BGRA.
//
//   live_engine_cpu [--connections N] [--seconds S] [--cores LIST|none]
//
// The process pins itself to the cores (default "0,1") before it starts a
// thread, so the servers, the engine and the decode all share those cores.
// Figures on stdout.
#include <sched.h>
#include <time.h>
#include <turbojpeg.h>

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
constexpr double kBareSeconds = 2.0;
constexpr double kWarmUpSeconds = 1.0;
// A connection is sustained when it received this share of its pictures.
constexpr double kSustainedShare = 0.97;
// Pictures the server may be ahead of the client at the end (socket buffers).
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
  // Counts from the connection's start and serves the backlog check, while window_pictures counts
  // only what arrives during the measurement. The -1 below means that no picture has come in the
  // window yet.
  std::atomic<int> pictures{0};
  std::atomic<int> window_pictures{0};
  double first_cpu = -1;  // thread CPU seconds at the first picture in the window
  double last_cpu = -1;
};

std::atomic<bool> measuring{false};
// Slots are numbered from 1, so element 0 stays unused.
SlotFigures slots[kMaxConnections + 1];

// Runs on an engine thread for each picture. The record's address arrives as a long, and the
// volatile read makes sure that pixel memory is really touched.
int OnPicture(unsigned char slot, long address, long) {
  const auto* frame = reinterpret_cast<const LiveFrame*>(static_cast<intptr_t>(address));
  volatile uint8_t touch = static_cast<const uint8_t*>(frame->pixels)[0];
  (void)touch;
  SlotFigures& figures = slots[slot];
  ++figures.pictures;
  if (!measuring.load()) return 0;
  // This clock belongs to the calling thread, so the first and last readings can be subtracted
  // only if a slot's pictures keep arriving on one thread.
  const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
  if (figures.first_cpu < 0) figures.first_cpu = cpu;
  figures.last_cpu = cpu;
  ++figures.window_pictures;
  return 0;
}
int OnBits(unsigned char, long, long) { return 0; }
int OnSound(unsigned char, long, long) { return 1; }
std::atomic<int> breaks{0};
int OnCallError(int, int, int, int) {
  ++breaks;
  return 0;
}

// With "0,1", atoi reads 0 and stops at the comma, the search moves on to position 2, and atoi
// reads 1; no further comma ends the loop. "none" leaves the affinity as it was.
bool PinTo(const std::string& cores) {
  if (cores == "none") return true;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t at = 0;
  while (at < cores.size()) {
    CPU_SET(std::atoi(cores.c_str() + at), &set);
    const std::size_t comma = cores.find(',', at);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // Process id 0 means the calling thread. Threads started later inherit its mask, so this has to
  // come before any are created.
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Elapsed time decides when to stop, but the result is CPU time per decode, so waiting for a core
// does not distort it. It returns 0 if nothing was decoded, and main then prints a ratio of 0.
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

}  // namespace

int main(int argc, char** argv) {
  int connections = kMaxConnections;
  double seconds = 5.0;
  std::string cores = "0,1";
  // Options are read in pairs of name and value, hence the step of two.
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string option = argv[index];
    if (option == "--connections") connections = std::atoi(argv[index + 1]);
    if (option == "--seconds") seconds = std::atof(argv[index + 1]);
    if (option == "--cores") cores = argv[index + 1];
  }
  if (connections < 1 || connections > kMaxConnections || seconds <= 0) {
    std::fprintf(stderr, "usage: %s [--connections 1..16] [--seconds S] [--cores LIST|none]\n", argv[0]);
    return 2;
  }
  if (!PinTo(cores)) {
    std::fprintf(stderr, "cannot pin to cores %s\n", cores.c_str());
    return 2;
  }
  const std::vector<uint8_t> jpeg = dvr::test::SceneJpeg(kWidth, kHeight, kJpegQuality);
  std::printf("picture: %dx%d JPEG, %zu bytes, quality %d, 4:2:0; cores: %s\n", kWidth, kHeight, jpeg.size(),
              kJpegQuality, cores.c_str());

  // Measured before the devices and the engine exist, so that they do not compete for the cores
  // and caches.
  const double bare = BareDecodeSeconds(jpeg);
  std::printf("bare libjpeg-turbo decode to BGRA: %.3f ms CPU a picture\n", bare * 1e3);

  std::vector<std::unique_ptr<dvr::test::ScriptedDevice>> devices;
  for (int index = 0; index < connections; ++index) {
    dvr::test::ScriptedDeviceScript script;
    script.width = kWidth;
    script.height = kHeight;
    // 1000 / 25 is exactly 40 ms. The division is in whole numbers, so a rate of 30 would give 33
    // ms and slightly more than 30 pictures a second.
    script.picture_interval = std::chrono::milliseconds(1000 / kFrameRate);
    script.jpeg = jpeg;
    devices.push_back(std::make_unique<dvr::test::ScriptedDevice>(script));
  }
  ReferenceLiveEngineSettings settings;
  ReferenceLiveEngineDefaults(&settings);
  LiveEngine* engine = ReferenceLiveEngineCreate(&settings);
  // The initialisers go by position, so their order must follow the members of LiveEntryPoints.
  const LiveEntryPoints entry_points{&OnBits, &OnSound, &OnPicture, &OnCallError};
  // Done before the first Connect, so that the callbacks are in place when pictures begin to
  // arrive.
  engine->ops->RegisterCallbacks(engine, &entry_points);
  for (int slot = 1; slot <= connections; ++slot) {
    ConnectBlock block{};
    std::strcpy(block.address, "127.0.0.1");
    // Slot n talks to device n - 1, each with its own port on the loopback address; the backlog
    // check below uses the same pairing.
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

  // Lets the connections settle. These pictures raise the slots' total count but not the window's.
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  std::vector<int> sent_before;
  for (const auto& device : devices) sent_before.push_back(device->PicturesSent());
  const double process_start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double wall_start = Seconds(CLOCK_MONOTONIC);
  // The clocks are read just outside the span in which the flag is set, so the elapsed time covers
  // the whole window.
  measuring.store(true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  measuring.store(false);
  const double wall = Seconds(CLOCK_MONOTONIC) - wall_start;
  const double process_cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start;

  double engine_cpu = 0;
  int measured = 0;
  int received = 0;
  int sustained = 0;
  int worst_backlog = 0;
  // For 5 s this is 125 pictures a connection; 97 % of that is 121.25, so 122 are needed to count
  // as sustained.
  const double expected = wall * kFrameRate;
  for (int slot = 1; slot <= connections; ++slot) {
    const SlotFigures& figures = slots[slot];
    const int pictures = figures.window_pictures.load();
    received += pictures;
    // The readings are taken on arrival, so the span from first to last holds the cost of all but
    // the first picture: 125 pictures give 124 measured ones. A single picture gives no span at
    // all.
    if (pictures > 1) {
      engine_cpu += figures.last_cpu - figures.first_cpu;
      measured += pictures - 1;
    }
    const auto& device = *devices[static_cast<std::size_t>(slot - 1)];
    // Both numbers run from the connection's start, not from the window's, so pictures that were
    // held back during the warm-up count as well. A lead of 10 passes and 11 does not.
    const int backlog = device.PicturesSent() - figures.pictures.load();
    worst_backlog = std::max(worst_backlog, backlog);
    if (pictures >= expected * kSustainedShare && backlog <= kAllowedBacklog) ++sustained;
  }
  // The callbacks are withdrawn before the engine goes. The devices outlive it, since their vector
  // is destroyed only when main returns.
  engine->ops->RegisterCallbacks(engine, nullptr);
  ReferenceLiveEngineDestroy(engine);

  // Dividing the summed CPU time by the summed pictures weights each connection by how many it
  // delivered.
  const double per_picture = measured > 0 ? engine_cpu / measured : 0;
  std::printf("engine (receive, decode, BGRA, callback): %.3f ms CPU a picture over %d pictures\n", per_picture * 1e3,
              measured);
  std::printf("engine / bare: %.2fx (goal 1.30x or less)\n", bare > 0 ? per_picture / bare : 0.0);
  std::printf("%d connections x %d pictures/s for %.1f s: %d of %.0f pictures (%.1f%%), worst backlog %d, "
              "%d connections sustained, breaks %d\n",
              connections, kFrameRate, wall, received, expected * connections, 100.0 * received / (expected * connections),
              worst_backlog, sustained, breaks.load());
  // CPU time over elapsed time is the average number of busy cores: 6 s of CPU time in 5 s is
  // 1.20.
  std::printf("process CPU (engine and the loopback servers): %.2f cores of %s\n", process_cpu / wall, cores.c_str());
  // One broken connection gives "no" even if every slot reached its share, because breaks are
  // counted from the start of the run.
  std::printf("sustained without dropped pictures: %s\n", sustained == connections && breaks.load() == 0 ? "yes" : "no");
  return 0;
}
