// The desktop viewer's CPU with a full grid: the viewer window offscreen at
// 1920 x 1080 with 16 tiles, each a simulated PTZ camera of 704 x 576 MJPEG
// at 25 pictures a second served by dvr-devsim in another process. After a
// warm-up it measures for S seconds the pictures painted per tile per second
// and this process's CPU (the whole viewer: engine threads, library, window),
// then decodes as many of the simulator's pictures with bare full-size
// TurboJPEG decodes to BGRA, paced at the same rate, and prints both.
//
// The viewer's CPU is split three ways. Decoding: the thread CPU time spent
// inside the engine's TurboJPEG decode calls, measured by this program's own
// tjDecompress2, which the engine's calls bind to (the program exports it,
// and the dynamic linker looks in the program first) and which times the
// real one around the call with the calling thread's CPU clock. The UI
// thread (painting, the window) from its /proc/self/task/<tid>/stat times,
// outside any decode; and every other thread outside decoding (receiving,
// the library, the handover).
//
//   viewer_cpu [--seconds S]
//
// Run it with nothing else busy; figures on stdout.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "reference/devsim/jpeg_encoder.h"
#include "reference/devsim/test_pattern.h"
#include "reference/host/database_session.h"
#include "reference/host/snapshot_png.h"
#include "reference/viewer/viewer_window.h"
#include <nlohmann/json.hpp>

namespace {

// Nanoseconds of thread CPU inside the engine's decode calls, and of those
// on the UI thread, while counting is on.
std::atomic<int64_t> decode_nanoseconds{0};
std::atomic<int64_t> ui_decode_nanoseconds{0};
std::atomic<bool> counting{false};
pid_t ui_thread = 0;

int64_t ThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

using Decompress2 = int (*)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int, int, int);
Decompress2 RealDecompress2() {
  static const auto real = reinterpret_cast<Decompress2>(dlsym(RTLD_NEXT, "tjDecompress2"));
  return real;
}

}  // namespace

// The engine's decode calls land here (see the top of the file); exported
// although the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) int tjDecompress2(tjhandle handle, const unsigned char* jpeg, unsigned long size, unsigned char* pixels,
                             int width, int pitch, int height, int format, int flags) {
  if (!counting.load(std::memory_order_relaxed)) {
    return RealDecompress2()(handle, jpeg, size, pixels, width, pitch, height, format, flags);
  }
  const int64_t start = ThreadCpuNanoseconds();
  const int result = RealDecompress2()(handle, jpeg, size, pixels, width, pitch, height, format, flags);
  const int64_t spent = ThreadCpuNanoseconds() - start;
  decode_nanoseconds.fetch_add(spent, std::memory_order_relaxed);
  if (gettid() == ui_thread) ui_decode_nanoseconds.fetch_add(spent, std::memory_order_relaxed);
  return result;
}

namespace {

constexpr int kTiles = 16;
constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kFrameRate = 25;
constexpr int kJpegQuality = 80;  // the simulator's default
constexpr int kWarmUpMs = 3000;
constexpr int kConnectWaitMs = 20000;
constexpr double kDefaultSeconds = 30;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double ThreadCpuSeconds() { return static_cast<double>(ThreadCpuNanoseconds()) * 1e-9; }

// CPU seconds (user + system) of one thread of this process, from its stat
// line; 0 when it has ended.
double TaskCpuSeconds(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return 0;
  // Fields after the command name, which ends at the last ')': state is
  // field 3, utime and stime fields 14 and 15.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// dvr-devsim with 16 cameras in a child process; its first line of output
// (the devices as JSON) read back. Ended with SIGTERM when destroyed.
class Simulator {
 public:
  Simulator() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipe_ends[1], STDOUT_FILENO);
      close(pipe_ends[0]);
      const std::string cameras = std::to_string(kTiles), width = std::to_string(kWidth),
                        height = std::to_string(kHeight), fps = std::to_string(kFrameRate);
      execl(DVR_BENCH_DEVSIM, DVR_BENCH_DEVSIM, "--recorders", "0", "--cameras", cameras.c_str(), "--width",
            width.c_str(), "--height", height.c_str(), "--fps", fps.c_str(), "--json", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_ends[1]);
    output_ = fdopen(pipe_ends[0], "r");
    std::string line;
    for (int c = std::fgetc(output_); c != EOF && c != '\n'; c = std::fgetc(output_)) line += static_cast<char>(c);
    devices_ = nlohmann::json::parse(line, nullptr, false);
    if (!devices_.is_object()) throw std::runtime_error("dvr-devsim printed no devices: " + line);
  }
  ~Simulator() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::fclose(output_);
  }
  const nlohmann::json& devices() const { return devices_["devices"]; }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  nlohmann::json devices_;
};

// A second of a camera's pictures as the simulator draws and encodes them.
std::vector<std::vector<uint8_t>> CameraJpegs() {
  dvr::devsim::TestPatternPainter painter(kWidth, kHeight);
  dvr::devsim::JpegEncoder encoder;
  std::vector<std::vector<uint8_t>> jpegs(kFrameRate);
  for (int tick = 0; tick < kFrameRate; ++tick) {
    dvr::devsim::SceneTile tile;
    tile.scene = {.device_name = "Camera1", .channel = 1, .clock_text = "2027-01-04 12:00:00.000",
                  .ptz = dvr::devsim::PtzPosition{}, .title = "CH1", .view = {}, .tick = tick};
    tile.width = kWidth;
    tile.height = kHeight;
    const std::vector<uint8_t>& pixels = painter.Paint({tile});
    if (!encoder.Encode(pixels.data(), kWidth, painter.stride(), kHeight, kJpegQuality, &jpegs[static_cast<std::size_t>(tick)])) {
      throw std::runtime_error("the simulator's encoder failed");
    }
  }
  return jpegs;
}

// CPU seconds of full-size decodes to BGRA (as the engine decodes: no
// flags), kTiles every 1/25 s for seconds; pictures counts them.
double BareDecodes(double seconds, int& pictures) {
  const std::vector<std::vector<uint8_t>> jpegs = CameraJpegs();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  tjhandle handle = tjInitDecompress();
  const double start = ThreadCpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  const int ticks = static_cast<int>(seconds * kFrameRate);
  pictures = 0;
  for (int tick = 0; tick < ticks; ++tick) {
    const std::vector<uint8_t>& jpeg = jpegs[static_cast<std::size_t>(tick % kFrameRate)];
    for (int tile = 0; tile < kTiles; ++tile) {
      tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels.data(), kWidth, 0, kHeight, TJPF_BGRA, 0);
      ++pictures;
    }
    std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * (tick + 1) / kFrameRate));
  }
  tjDestroy(handle);
  return ThreadCpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = kDefaultSeconds;
  for (int index = 1; index + 1 < argc; ++index) {
    if (std::strcmp(argv[index], "--seconds") == 0) seconds = std::atof(argv[index + 1]);
  }
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: viewer_cpu [--seconds S]\n");
    return 2;
  }
  QTemporaryDir home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("DVR_AUDIO_DEVICE", "null");
  qunsetenv("DVR_TRACE");
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName("dvr");
  QCoreApplication::setApplicationName("dvrviewer-bench");

  int status = 0;
  try {
    Simulator simulator;
    dvr::viewer::ViewerOptions options;
    options.library_folder = DVR_BENCH_LIB_DIR;
    options.database = dvr::host::CopyDatabase(DVR_BENCH_DATABASE, home.path().toStdString());
    options.snapshot_folder = (home.path() + "/snapshots").toStdString();
    auto window = std::make_unique<dvr::viewer::ViewerWindow>(options);
    window->resize(1920, 1080);
    window->show();
    window->grid()->SetLayout(kTiles);
    for (const nlohmann::json& device : simulator.devices()) {
      dvr::host::DeviceLogin login;
      login.address = device.value("address", std::string());
      login.port = static_cast<uint16_t>(device.value("port", 0));
      window->book().Add(login);
    }
    window->ReloadDevices();
    window->ConnectAll();
    const auto all_showing = [&] {
      for (int tile = 0; tile < kTiles; ++tile) {
        if (window->grid()->tile(tile)->picture() == nullptr) return false;
      }
      return true;
    };
    if (!QTest::qWaitFor(all_showing, kConnectWaitMs)) throw std::runtime_error("not every tile shows pictures");
    QTest::qWait(kWarmUpMs);

    std::vector<int64_t> painted(kTiles);
    for (int tile = 0; tile < kTiles; ++tile) painted[static_cast<std::size_t>(tile)] = window->grid()->tile(tile)->paintedPictures();
    ui_thread = gettid();
    const double cpu_start = ProcessCpuSeconds();
    const double ui_start = TaskCpuSeconds(ui_thread);
    counting.store(true);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(static_cast<int>(seconds * 1000));
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
    counting.store(false);
    const double viewer_cpu = ProcessCpuSeconds() - cpu_start;
    const double ui_cpu = TaskCpuSeconds(ui_thread) - ui_start - static_cast<double>(ui_decode_nanoseconds.load()) * 1e-9;
    const double decode_cpu = static_cast<double>(decode_nanoseconds.load()) * 1e-9;
    if (decode_cpu <= 0) throw std::runtime_error("no decode call of the engine was timed: tjDecompress2 is not interposed");
    double lowest = 1e9, highest = 0, total = 0;
    for (int tile = 0; tile < kTiles; ++tile) {
      const double rate =
          static_cast<double>(window->grid()->tile(tile)->paintedPictures() - painted[static_cast<std::size_t>(tile)]) / elapsed;
      lowest = std::min(lowest, rate);
      highest = std::max(highest, rate);
      total += rate;
    }
    const int scale = kWidth / std::max(1, window->grid()->tile(0)->picture()->width);
    window.reset();

    int pictures = 0;
    const double bare_cpu = BareDecodes(seconds, pictures);
    std::printf("viewer: 16 tiles of %dx%d MJPEG at %d/s in a 1920x1080 window, %.1f s measured\n", kWidth, kHeight,
                kFrameRate, elapsed);
    std::printf("  pictures painted per tile per second: mean %.2f, lowest %.2f, highest %.2f\n", total / kTiles, lowest,
                highest);
    std::printf("  tiles decode at 1/%d of the size\n", scale);
    std::printf("  viewer process CPU: %.3f of one core (%.1f CPU s)\n", viewer_cpu / elapsed, viewer_cpu);
    std::printf("    decoding (inside the engine's TurboJPEG decode calls): %.3f of one core (%.1f CPU s)\n",
                decode_cpu / elapsed, decode_cpu);
    std::printf("    the rest: %.3f of one core, of it the UI thread %.3f and the other threads %.3f\n",
                (viewer_cpu - decode_cpu) / elapsed, ui_cpu / elapsed, (viewer_cpu - decode_cpu - ui_cpu) / elapsed);
    std::printf("bare full-size TurboJPEG decodes to BGRA: %d pictures in %.1f s (%d a second)\n", pictures, seconds,
                kTiles * kFrameRate);
    std::printf("  CPU: %.3f of one core (%.1f CPU s)\n", bare_cpu / seconds, bare_cpu);
    std::printf("viewer / bare decodes: %.2f\n", (viewer_cpu / elapsed) / (bare_cpu / seconds));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "viewer_cpu: %s\n", error.what());
    status = 1;
  }
  dvr::host::ReleaseDrawingCaches();
  return status;
}
