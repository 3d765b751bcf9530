// The reference playback engine's cost: CPU time per picture delivered at
// normal speed and at the fastest forward step, against a bare back-to-back
// decode of the same pictures to 4 bytes a pixel by the decoder the engine
// uses (so that the ratio is what the engine adds: reading, pacing, waking
// up on cold caches, buffering); for comparison, the same bare decode paced
// at the recording's rate one picture at a time and in bursts; and how long
// a seek to a time in a 24-hour recording takes, from the index lookup to
// the first picture. Every measurement runs once a round, in turn, so that a
// change in the machine's load touches all of them alike; each ratio is
// taken within a round, and its median and range over the rounds printed.
// The whole program runs on one core, the last of those it may use, so that
// the engine's thread and the bare loops run alike.
//
//   playback_engine_bench [--folder DIR] [--width W --height H --seconds S --rate R --rounds N]
#include <sched.h>
#include <time.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/recording_files.h"
#include "reference/capturist/frame_reader.h"
#include "reference/capturist/kmx_format.h"
#include "reference/capturist/recording_file_writer.h"
#include "reference/media/picture_decoder.h"
#include "reference/playback_engine/engine_records.h"
#include "reference/playback_engine/read_ahead.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "reference/playback_engine/transport.h"

namespace {

using Clock = std::chrono::steady_clock;

// main overwrites these from name and value pairs. The defaults give a recording of 4 × 25 = 100
// pictures. Seek takes only the folder from here and fixes its own picture size and length.
struct Options {
  std::string folder = std::filesystem::temp_directory_path().string();
  int width = 704;
  int height = 576;
  int seconds = 4;
  int rate = 25;
  int rounds = 5;
};

// Keeps this thread, and the threads it starts, on the last core it may use.
bool RunOnOneCore() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  for (int core = CPU_SETSIZE - 1; core >= 0; --core) {
    if (!CPU_ISSET(core, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return false;
    std::printf("on core %d\n", core);
    return true;
  }
  return false;
}

// The process clock adds up the CPU time of every thread, so work the engine does on threads of
// its own is counted, while time spent asleep or waiting is not. Only the difference of two
// readings is meaningful.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A moving test pattern, so that consecutive JPEGs differ as a camera's do.
std::vector<unsigned char> MakeJpeg(int width, int height, int number) {
  // Three bytes a pixel in R, G, B order, as TJPF_RGB expects below. The factors are widened
  // before multiplying, so the product is not computed in int.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
      // Each picture shifts the red ramp by three levels, and the mask wraps it: x = 250 in
      // picture 2 gives 256, stored as 0.
      pixel[0] = static_cast<unsigned char>((x + number * 3) & 0xFF);
      pixel[1] = static_cast<unsigned char>((y * 2 + x / 4) & 0xFF);
      pixel[2] = static_cast<unsigned char>(((x ^ y) + number) & 0xFF);
    }
  }
  tjhandle compressor = tjInitCompress();
  // A null pointer with size 0 makes TurboJPEG allocate the output buffer itself, which is why
  // tjFree has to release it after the bytes are copied to out. If compression fails, out stays
  // empty.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> out;
  if (tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 80, 0) == 0) {
    out.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(compressor);
  return out;
}

// Both WriteRecording and Seek count from this moment, so a seek target computed as an offset in
// seconds falls inside the recording. Changing it in one place only would break that.
SYSTEMTIME StartTime() {
  SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 1;
  time.wDay = 1;
  return time;
}

// Writes seconds × rate pictures cycling through the given JPEGs.
bool WriteRecording(const std::string& path, const std::vector<std::vector<unsigned char>>& jpegs, int seconds,
                    int rate, int width, int height) {
  // The writer never replaces a recording or an index (one a killed run left).
  char index_path[dvr::kPathBuffer];
  dvr::MakeIndexPath(path.c_str(), index_path);
  std::filesystem::remove(path);
  std::filesystem::remove(index_path);
  dvr::kmx::RecordingFileWriter writer;
  if (!writer.Create(path, {})) return false;
  const int64_t start = dvr::kmx::MillisecondsOf(StartTime());
  for (int64_t i = 0; i < int64_t{seconds} * rate; ++i) {
    const std::vector<unsigned char>& jpeg = jpegs[static_cast<std::size_t>(i) % jpegs.size()];
    dvr::kmx::FrameInfo frame;
    frame.length = static_cast<uint32_t>(jpeg.size());
    frame.kind = dvr::kmx::kKeyPicture;
    frame.coding = dvr::kmx::kCodingMjpeg;
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    frame.time = dvr::kmx::TimeOfMilliseconds(start + i * 1000 / rate);
    if (!writer.Append(frame, jpeg.data())) return false;
  }
  writer.Finish();
  return true;
}

// What the engine calls back: pictures counted; the first one and the end
// are signalled (a wake-up of the waiting thread for every picture would be
// the bench's cost, not the engine's).
struct Listener {
  // Guards pictures and ended, which the callbacks write and the measuring thread reads.
  std::mutex mutex;
  std::condition_variable changed;
  int pictures = 0;
  bool ended = false;
};
// The entry points are plain functions, so they reach their state through this one global. It has
// no notion of a channel, so only one recording may be playing at a time.
Listener listener;

int OnPicture(unsigned char, long, long) {
  bool first = false;
  {
    std::lock_guard lock(listener.mutex);
    // Only the step from 0 to 1 sets first, which relies on ResetListener having zeroed the count
    // before the file was opened.
    first = ++listener.pictures == 1;
  }
  // Notified after the lock is released, so the woken thread does not run straight into a mutex
  // that is still held.
  if (first) listener.changed.notify_all();
  return 0;
}
int OnAudio(unsigned char, long, long) { return 0; }
int OnEvent(long, long code, long, long) {
  // A broken file counts as an end too; otherwise a thread waiting for ended would never wake
  // after one.
  if (code == dvr::engine::kEventForwardEnd || code == dvr::engine::kEventBrokenFile) {
    {
      std::lock_guard lock(listener.mutex);
      listener.ended = true;
    }
    listener.changed.notify_all();
  }
  return 0;
}
// The order is sound, picture, event. OnAudio and OnPicture have the same signature, so swapping
// them would still compile and the pictures would go uncounted.
const PlaybackEntryPoints kEntryPoints = {OnAudio, OnPicture, OnEvent};

// Must run before Open, not after it: a leftover ended would satisfy the next wait at once, and a
// reset after opening could wipe out a picture or an end already reported.
void ResetListener() {
  std::lock_guard lock(listener.mutex);
  listener.pictures = 0;
  listener.ended = false;
}

int Open(PlaybackEngine* engine, const std::string& path, int32_t range_start, int speed_step) {
  OpenParams params{};
  // snprintf cuts a path that is too long to the size of the field and still terminates it.
  std::snprintf(params.path, sizeof params.path, "%s", path.c_str());
  params.range_start_offset = range_start;
  params.sound = 2;
  params.speed_step = static_cast<uint8_t>(speed_step);
  params.one = 1;
  // The first element is channel 1, the number the callers later pass to CloseFile.
  int32_t channel_and_reset[2] = {1, 0};
  return engine->ops->OpenFile(engine, channel_and_reset, &params, 0, 0);
}

// Plays the whole recording at speed_step; CPU seconds per picture delivered.
double EngineCpuPerPicture(PlaybackEngine* engine, const std::string& path, int speed_step, int* pictures,
                           double* wall) {
  ResetListener();
  // Both clocks are read before Open, so the cost of opening the file is spread over the pictures
  // as well.
  const double cpu_before = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  if (Open(engine, path, 0, speed_step) != 1) return -1;
  {
    std::unique_lock lock(listener.mutex);
    // The predicate is tested before sleeping, so an end reported before this thread gets here is
    // not missed. There is no time limit: the wait lasts until OnEvent reports an end.
    listener.changed.wait(lock, [] { return listener.ended; });
    *pictures = listener.pictures;
  }
  *wall = std::chrono::duration<double>(Clock::now() - start).count();
  // Read before CloseFile, so closing is left out of the figure. For example, 0.2 s of CPU over
  // 100 pictures is 2 ms a picture.
  const double cpu = ProcessCpuSeconds() - cpu_before;
  engine->ops->CloseFile(engine, 1);
  return cpu / *pictures;
}

// How a bare loop paces its decoding: unpaced (rate 0), or `burst` pictures
// back to back at every burst-th tick of `rate` a second; woken, the loop
// also wakes at the ticks between, as a player that shows each picture at
// its time must.
struct Pace {
  int rate = 0;
  int burst = 1;
  bool woken = false;
};

// Reads and decodes every picture of the recording to BGRA with the
// engine's decoder, as a bare loop without the engine would; CPU seconds a
// picture.
double BareDecodeCpuPerPicture(const std::string& path, Pace pace) {
  dvr::kmx::FileByteSource source;
  dvr::media::PictureDecoder decoder;
  if (!source.Open(path) || !decoder.Open(AV_CODEC_ID_MJPEG)) return -1;
  std::vector<unsigned char> payload;
  int pictures = 0;
  const double cpu_before = ProcessCpuSeconds();
  uint64_t offset = dvr::kRecordingHeaderSize;
  dvr::kmx::FrameAt at;
  const Clock::time_point start = Clock::now();
  const Clock::duration tick = Clock::duration(std::chrono::seconds(1)) / std::max(pace.rate, 1);
  for (int ticks = 0, read = 1; read > 0; ++ticks) {
    const bool bursts = ticks % pace.burst == 0;
    if (pace.rate > 0 && (bursts || pace.woken)) std::this_thread::sleep_until(start + tick * ticks);
    if (!bursts) continue;
    for (read = 0; read < pace.burst && dvr::kmx::ReadFrameAt(source, offset, &at) == dvr::kmx::FrameRead::Frame;
         ++read) {
      dvr::kmx::ReadPayload(source, at, &payload);
      offset = at.End();
      pictures += decoder.Decode(payload.data(), payload.size(), true, [](const dvr::media::BgraPicture&) {});
    }
  }
  const double cpu = ProcessCpuSeconds() - cpu_before;
  return pictures > 0 ? cpu / pictures : -1;
}

// The position of the first index entry not before the time, read the way
// the playback library finds a range start (the index read entry by entry).
int32_t FindRangeStart(const std::string& path, const SYSTEMTIME& time) {
  char index_path[dvr::kPathBuffer];
  dvr::MakeIndexPath(path.c_str(), index_path);
  dvr::IndexFileReader reader;
  // An index that cannot be opened gives 0, as does a time after the last entry;
  // EngineCpuPerPicture passes the same offset to play a whole recording.
  if (!reader.Open(index_path)) return 0;
  dvr::IndexEntry entry;
  while (reader.Next(&entry)) {
    // The first match wins, so the entries have to be in time order. An entry exactly at the time
    // is accepted.
    if (dvr::kmx::MillisecondsOf(entry.time) >= dvr::kmx::MillisecondsOf(time)) return entry.position;
  }
  return 0;
}

// Takes a copy, so the caller's samples keep their order. It needs at least one sample; with an
// even number it picks the upper of the middle two, such as the third smallest of four.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// One measurement over the rounds: its CPU a picture, and its ratio to the
// bare back-to-back decode of the same round.
struct Series {
  std::string name;
  std::vector<double> cpu;
  std::vector<double> ratio;

  void Add(double cpu_per_picture, double bare) {
    cpu.push_back(cpu_per_picture);
    ratio.push_back(cpu_per_picture / bare);
  }
  void Print(const char* goal) const {
    const auto [least, most] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("%-44s %7.3f ms   %5.2fx (%.2f-%.2f)%s\n", name.c_str(), Median(cpu) * 1e3, Median(ratio), *least,
                *most, goal);
  }
};

// Samples come in seconds and must not be empty. With the 40 from Seek, the median is the 21st
// smallest and p90 the 37th.
void PrintMilliseconds(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-58s median %7.3f ms  p90 %7.3f ms  max %7.3f ms\n", what, samples[samples.size() / 2] * 1e3,
              samples[samples.size() * 9 / 10] * 1e3, samples.back() * 1e3);
}

void Seek(PlaybackEngine* engine, const std::string& folder) {
  constexpr int kDaySeconds = 86400;
  constexpr int kSeeks = 40;
  const std::string path = folder + "/bench-24h.kmx";
  std::vector<std::vector<unsigned char>> jpegs;
  for (int i = 0; i < 8; ++i) jpegs.push_back(MakeJpeg(176, 144, i));
  const Clock::time_point written = Clock::now();
  if (!WriteRecording(path, jpegs, kDaySeconds, 1, 176, 144)) {
    std::printf("cannot write %s\n", path.c_str());
    return;
  }
  std::printf("\n24-hour recording, one 176x144 picture a second: %llu bytes, written in %.1f s\n",
              static_cast<unsigned long long>(std::filesystem::file_size(path)),
              std::chrono::duration<double>(Clock::now() - written).count());
  // The fixed seed makes each run of the same build seek to the same times, so runs can be
  // compared.
  std::mt19937 random(86400);
  // The upper bound is inclusive, hence the minus one: the last picture lies 86,399 s after the
  // start.
  std::uniform_int_distribution<int> second(0, kDaySeconds - 1);
  const int64_t start = dvr::kmx::MillisecondsOf(StartTime());
  std::vector<double> engine_samples;
  std::vector<double> lookup_samples;
  for (int i = 0; i < kSeeks; ++i) {
    // Pictures lie exactly one second apart, so a whole second is the time of a picture: 43,200
    // gives 12:00:00.
    const SYSTEMTIME target = dvr::kmx::TimeOfMilliseconds(start + int64_t{second(random)} * 1000);
    ResetListener();
    const Clock::time_point begin = Clock::now();
    const int32_t offset = FindRangeStart(path, target);
    const Clock::time_point found = Clock::now();
    if (Open(engine, path, offset, 0) != 1) return;
    {
      std::unique_lock lock(listener.mutex);
      // Waiting for ended as well keeps a playback that stops before its first picture from
      // blocking the bench.
      listener.changed.wait(lock, [] { return listener.pictures > 0 || listener.ended; });
    }
    const Clock::time_point shown = Clock::now();
    engine->ops->CloseFile(engine, 1);
    // Measured from begin, so this is the lookup plus the engine's part, not the lookup alone: 5
    // ms of lookup and 3 ms in the engine are stored as 8 ms here and 3 ms in engine_samples.
    lookup_samples.push_back(std::chrono::duration<double>(shown - begin).count());
    engine_samples.push_back(std::chrono::duration<double>(shown - found).count());
  }
  PrintMilliseconds("engine: OpenFile at the offset to the first picture", engine_samples);
  PrintMilliseconds("with the index read entry by entry to find the offset", lookup_samples);
  std::filesystem::remove(path);
  char index_path[dvr::kPathBuffer];
  dvr::MakeIndexPath(path.c_str(), index_path);
  std::filesystem::remove(index_path);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--folder") options.folder = value;
    if (name == "--width") options.width = std::atoi(value);
    if (name == "--height") options.height = std::atoi(value);
    if (name == "--seconds") options.seconds = std::atoi(value);
    if (name == "--rate") options.rate = std::atoi(value);
    if (name == "--rounds") options.rounds = std::max(1, std::atoi(value));
  }
  if (!RunOnOneCore()) std::printf("cannot choose a core; running on any\n");
  PlaybackEngine* engine = ReferencePlaybackEngine_Create();
  if (engine == nullptr || engine->ops->RegisterCallbacks(engine, &kEntryPoints) != 1) return 1;

  std::vector<std::vector<unsigned char>> jpegs;
  for (int i = 0; i < 16; ++i) jpegs.push_back(MakeJpeg(options.width, options.height, i));
  const std::string path = options.folder + "/bench-pictures.kmx";
  if (!WriteRecording(path, jpegs, options.seconds, options.rate, options.width, options.height)) {
    std::printf("cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("recording: %d s of %dx%d MJPEG at %d pictures a second, %zu bytes a picture on average\n",
              options.seconds, options.width, options.height, options.rate,
              static_cast<std::size_t>(std::filesystem::file_size(path)) /
                  static_cast<std::size_t>(options.seconds * options.rate));

  const int burst = static_cast<int>(dvr::engine::ReadAhead::kPictures) + 1;
  std::vector<double> bare;
  Series paced{"bare decode, paced one at a time", {}, {}};
  Series bursts{"bare decode, paced in bursts of " + std::to_string(burst), {}, {}};
  Series woken{"  the same, woken at every picture's time", {}, {}};
  constexpr std::array<int, 2> kSteps = {0, dvr::engine::kFastestStep};
  std::array<Series, kSteps.size()> engine_cpu;
  std::array<int, kSteps.size()> pictures{};
  std::array<double, kSteps.size()> wall{};
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    const int rate = options.rate * dvr::engine::kSpeedFactors[static_cast<std::size_t>(kSteps[i])];
    engine_cpu[i].name = "engine, step " + std::to_string(kSteps[i]) + " (" + std::to_string(rate) + " a second)";
  }
  for (int round = 0; round < options.rounds; ++round) {
    bare.push_back(BareDecodeCpuPerPicture(path, {}));
    paced.Add(BareDecodeCpuPerPicture(path, {options.rate, 1}), bare.back());
    bursts.Add(BareDecodeCpuPerPicture(path, {options.rate, burst}), bare.back());
    woken.Add(BareDecodeCpuPerPicture(path, {options.rate, burst, true}), bare.back());
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      engine_cpu[i].Add(EngineCpuPerPicture(engine, path, kSteps[i], &pictures[i], &wall[i]), bare.back());
    }
  }
  std::printf("%d rounds; CPU a picture (median) and its ratio to the bare back-to-back decode of the same round "
              "(median and range)\n",
              options.rounds);
  std::printf("%-44s %7.3f ms\n", "bare decode to BGRA, back to back", Median(bare) * 1e3);
  paced.Print("");
  bursts.Print("");
  woken.Print("");
  engine_cpu[0].Print("   goal 1.25x");
  engine_cpu[1].Print("   goal 1.15x");
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    std::printf("engine, step %d: %d pictures in %.2f s (last round)\n", kSteps[i], pictures[i], wall[i]);
  }
  std::filesystem::remove(path);
  char index_path[dvr::kPathBuffer];
  dvr::MakeIndexPath(path.c_str(), index_path);
  std::filesystem::remove(index_path);

  Seek(engine, options.folder);
  ReferencePlaybackEngine_Destroy(engine);
  return 0;
}
