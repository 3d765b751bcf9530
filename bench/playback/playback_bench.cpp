// Two costs of Rewindle. KMXPB_GetRawImage per picture of a displayed channel
// whose play time moves on every 25th picture, on one channel and on 16
// channels fed from 16 threads (the host's callbacks are empty, so the
// figure is the library's own); and FindRangeOffsets over a
// 24-hour index of one entry a second (86 400 entries, the range end past
// the last entry so that the whole file is read), against a plain buffered
// read of the same file with stdio.
//
// Run: build/bench/playback/playback_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "playback/file_open.h"
#include "rewindle.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_playback_engine.h"
#include "tests/support/test_playback_files.h"

namespace {

using dvr::test::MakeTime;

constexpr int kPicturesPerSecond = 25;
constexpr int kIndexEntries = 86400;
constexpr std::size_t kIndexEntrySize = 36;

void EmptyFrameCallback(uintptr_t, const void*) {}
void EmptyStatusCallback(uintptr_t, int32_t, int32_t, const void*) {}

const SYSTEMTIME kDayStart = MakeTime(2024, 3, 9, 0, 0, 0);

// The library started with 16 displayed channels playing a recording whose
// index covers a day.
struct PlaybackSession {
  dvr::test::TemporaryFolder folder;
  dvr::test::TestPlaybackEngine engine;
  std::string recording = folder.File("day.kmx");
  std::string index = folder.File("day.idx");
  PlaybackSession() {
    dvr::test::WriteRecording(recording, dvr::test::kStreamWithoutSound);
    dvr::test::WriteIndex(index, dvr::test::IndexEverySecond(kDayStart, kIndexEntries));
    PlaybackDllInitail(nullptr, engine.engine());
    SetVolumeCtrl(0);
    const DvrFrameCallbackPair frames{&EmptyFrameCallback, 0};
    const DvrPlayStatusCallbackPair status{&EmptyStatusCallback, 0};
    PlaybackSetCallback(&frames);
    PlaybackSetPlayCallback(&status);
    for (int count = 0; count < REWINDLE_FILE_CHANNELS; ++count) {
      int channel = 0;
      PlaybackChannel* record = PlaybackInitial(1, &channel, REWINDLE_KIND_RECORD_LOG, 0);
      std::strcpy(record->first_node->path, recording.c_str());
      PlaybackStart(channel, nullptr, nullptr, 0, 1);
    }
  }
  ~PlaybackSession() { PlaybackDllClose(); }
};

PlaybackSession& Session() {
  static PlaybackSession session;
  return session;
}

// Each thread feeds a channel of its own.
void BM_GetRawImage(benchmark::State& state) {
  Session();
  const auto channel = static_cast<unsigned char>(1 + state.thread_index() % REWINDLE_FILE_CHANNELS);
  dvr::test::TestEngineFrame picture;
  EngineFrame frame = picture.frame;
  frame.pixels = picture.pixels.data();
  frame.picture_time_valid = 1;
  int count = 0;
  for (auto _ : state) {
    if (++count == kPicturesPerSecond) {
      count = 0;
      frame.play_time.wSecond = static_cast<uint16_t>((frame.play_time.wSecond + 1) % 60);
      frame.picture_time.wSecond = frame.play_time.wSecond;
    }
    benchmark::DoNotOptimize(KMXPB_GetRawImage(channel, reinterpret_cast<long>(&frame), 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRawImage)->Threads(1)->Threads(REWINDLE_FILE_CHANNELS)->UseRealTime();

void BM_FindRangeOffsets(benchmark::State& state) {
  PlaybackSession& session = Session();
  const SYSTEMTIME start = MakeTime(2024, 3, 9, 12, 0, 0);
  const SYSTEMTIME end = MakeTime(2024, 3, 10, 0, 0, 0);
  dvr::playback::RangeOffsets offsets;
  for (auto _ : state) {
    if (!dvr::playback::FindRangeOffsets(session.recording.c_str(), start, end, true, &offsets)) {
      state.SkipWithError("the index cannot be read");
      return;
    }
    benchmark::DoNotOptimize(offsets);
  }
  state.SetItemsProcessed(state.iterations() * kIndexEntries);
}
BENCHMARK(BM_FindRangeOffsets)->Unit(benchmark::kMillisecond);

// The peer: the same file read entry by entry through stdio's buffer, each
// entry's position summed so that the reads are not optimised away.
void BM_BufferedReadOfTheIndex(benchmark::State& state) {
  PlaybackSession& session = Session();
  unsigned char entry[kIndexEntrySize];
  for (auto _ : state) {
    std::FILE* file = std::fopen(session.index.c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("the index cannot be opened");
      return;
    }
    int64_t sum = 0;
    while (std::fread(entry, sizeof(entry), 1, file) == 1) {
      int32_t position = 0;
      std::memcpy(&position, entry + 4, sizeof(position));
      sum += position;
    }
    std::fclose(file);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kIndexEntries);
}
BENCHMARK(BM_BufferedReadOfTheIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
