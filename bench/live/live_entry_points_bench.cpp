// The cost of the live library's engine entry points per record:
// KMX_GetRawImage without and with the motion copy (against a plain memcpy
// of the same bytes), and KMX_GetBits; each on one connection and with 16
// connections fed from 16 threads. The host's image callback is empty and no
// companion library is bound, so the figures are the library's own.
//
// Run: build/bench/live/live_entry_points_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "streamdesk.h"
#include "tests/support/live_record_builders.h"
#include "tests/support/test_live_engine.h"

namespace {

using dvr::test::TestBits;
using dvr::test::TestLiveEngine;
using dvr::test::TestPicture;

// Also the thread count of the parallel runs, so that each thread can have a connection to itself.
constexpr int kConnections = STREAMDESK_SLOT_COUNT;
constexpr int32_t kMotionWidth = 352;
constexpr int32_t kMotionHeight = 288;
// 352 x 288 is 101,376 pixels; times the bytes per pixel this is the size of one motion copy and
// of the memcpy it is compared with.
constexpr std::size_t kMotionBytes =
    static_cast<std::size_t>(kMotionWidth) * kMotionHeight * dvr::test::kPictureBytesPerPixel;

void EmptyCallback(uintptr_t, const void*) {}

// The library with 16 running connections, shared by every benchmark.
struct LiveSession {
  TestLiveEngine engine;
  LiveEntryPoints entries{};
  std::array<std::vector<uint8_t>, kConnections> motion_buffers;

  // The library is initialised first, since the entry points are then read back from the engine.
  // StartRun takes its slot from the loop counter, which relies on the logins filling slots 1 to
  // 16 in order.
  LiveSession() {
    LiveDllInitial(nullptr, nullptr, engine.engine());
    entries = engine.entry_points();
    const DvrFrameCallbackPair callback{&EmptyCallback, 0};
    for (int slot = 1; slot <= kConnections; ++slot) {
      LoginParams params{};
      std::strcpy(params.address, "10.1.0.1");
      const int sound_on = 0;
      Login(0, nullptr, &params, &sound_on, 0);
      StartRun(static_cast<unsigned char>(slot), &callback, nullptr);
      // Sized once and then left alone: MotionCopyOn gives the library a raw pointer into the
      // buffer, which a later resize could leave dangling.
      motion_buffers[static_cast<std::size_t>(slot - 1)].resize(kMotionBytes);
    }
  }
  // The engine is a member, so it is still alive while the library shuts down here.
  ~LiveSession() { LiveDllClose(); }
};

// Borrowed from main, because benchmark functions take no argument of their own for it; set only
// while the session exists.
LiveSession* g_session = nullptr;

// Thread 0 uses slot 1 and thread 15 slot 16, so no two threads share a connection.
unsigned char SlotOf(const benchmark::State& state) { return static_cast<unsigned char>(1 + state.thread_index()); }

// Runs as the benchmark's Setup, before its threads start, and switches on just the slots they
// will use. MotionCopyOff must undo this afterwards, or the copy would stay on for benchmarks that
// run later.
void MotionCopyOn(const benchmark::State& state) {
  for (int slot = 1; slot <= state.threads(); ++slot) {
    SetMotionSettingSwitch(static_cast<unsigned char>(slot), 1,
                           g_session->motion_buffers[static_cast<std::size_t>(slot - 1)].data(), nullptr);
  }
}

void MotionCopyOff(const benchmark::State& state) {
  for (int slot = 1; slot <= state.threads(); ++slot) {
    SetMotionSettingSwitch(static_cast<unsigned char>(slot), 0, nullptr, nullptr);
  }
}

void BM_GetRawImage_NoMotionCopy(benchmark::State& state) {
  TestPicture picture(kMotionWidth, kMotionHeight);
  // The entry points take the record's address as a long, so long must be as wide as a pointer.
  // The picture is built outside the timed loop and outlives it.
  const long frame = static_cast<long>(reinterpret_cast<intptr_t>(&picture.frame()));
  const unsigned char slot = SlotOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(g_session->entries.KMX_GetRawImage(slot, frame, 0));
  state.SetItemsProcessed(state.iterations());
}

void BM_GetRawImage_MotionCopy352x288(benchmark::State& state) {
  TestPicture picture(kMotionWidth, kMotionHeight);
  const long frame = static_cast<long>(reinterpret_cast<intptr_t>(&picture.frame()));
  const unsigned char slot = SlotOf(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_session->entries.KMX_GetRawImage(slot, frame, 0));
    // Makes the compiler assume that the copied pixels are read, so that the copying cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMotionBytes));
}

// Each thread has its own source and destination, like the slots' separate motion buffers, so the
// 16-thread figures compare as well.
void BM_Memcpy352x288(benchmark::State& state) {
  TestPicture picture(kMotionWidth, kMotionHeight);
  std::vector<uint8_t> destination(kMotionBytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), picture.pixels().data(), kMotionBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMotionBytes));
}

void BM_GetBits(benchmark::State& state) {
  TestBits bits;
  const long record = static_cast<long>(reinterpret_cast<intptr_t>(&bits.bits()));
  const unsigned char slot = SlotOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(g_session->entries.KMX_GetBits(slot, record, 0));
  state.SetItemsProcessed(state.iterations());
}

// Rates are based on wall time, so the 16-thread run shows the throughput of the threads together.
BENCHMARK(BM_GetRawImage_NoMotionCopy)->Threads(1)->Threads(kConnections)->UseRealTime();
BENCHMARK(BM_GetRawImage_MotionCopy352x288)
    ->Setup(MotionCopyOn)
    ->Teardown(MotionCopyOff)
    ->Threads(1)
    ->Threads(kConnections)
    ->UseRealTime();
BENCHMARK(BM_Memcpy352x288)->Threads(1)->Threads(kConnections)->UseRealTime();
BENCHMARK(BM_GetBits)->Threads(1)->Threads(kConnections)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Set before the session is made, because its constructor initialises the library.
  setenv("DVR_AUDIO_DEVICE", "null", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  LiveSession session;
  g_session = &session;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_session = nullptr;
  return 0;
}
