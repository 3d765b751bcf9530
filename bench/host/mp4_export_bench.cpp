// How fast the host layer exports a recorded span to MP4, against copying
// the same bytes (the recording's ".kmx" and ".idx" files) two ways: a
// read/write loop with a 1 MiB buffer, and std::filesystem::copy_file (what
// cp does, in the kernel where it can). The recording is MJPEG with mu-law
// sound (25 distinct pictures cycled, so that writing it is quick) or H.264
// from libx264; MJPEG recordings start a new file past 1 GiB as a recorder
// does. Each round runs the three in turn on a warm page cache; the figures
// are the medians over the rounds. Prints its figures.
//
//   mp4_export_bench [--folder DIR] [--minutes M] [--width W --height H] [--rate R]
//                    [--coding mjpeg|h264] [--rounds N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference/capturist/kmx_format.h"
#include "reference/capturist/recording_file_writer.h"
#include "reference/host/mp4_export.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/make_system_time.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A soft limit: it is tested only before a picture that begins a new second, so a file can run
// past 1 GiB by up to about a second of pictures and sound.
constexpr uint64_t kFileLimit = uint64_t{1} << 30;
// One block goes with each picture, so 25 pictures a second carry 25 x 320 = 8000 bytes of sound a
// second.
constexpr std::size_t kSoundBlock = 320;  // 40 ms of mu-law
constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;
constexpr int kDistinctPictures = 25;

struct Options {
  std::string folder = fs::temp_directory_path().string();
  int minutes = 10;
  int width = 704;
  int height = 576;
  int rate = 25;
  std::string coding = "mjpeg";
  int rounds = 3;
};

// Reads the arguments as pairs of name and value, stepping by two. An unknown name or a value out
// of range throws, which main turns into a message and exit code 1.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--folder") options.folder = value;
    else if (name == "--minutes") options.minutes = std::atoi(value);
    else if (name == "--width") options.width = std::atoi(value);
    else if (name == "--height") options.height = std::atoi(value);
    else if (name == "--rate") options.rate = std::atoi(value);
    else if (name == "--coding") options.coding = value;
    else if (name == "--rounds") options.rounds = std::atoi(value);
    else throw std::runtime_error("unknown option " + name);
  }
  // atoi gives 0 for text that is no number, so this refuses that too. Later code relies on it:
  // rate and minutes are divisors, and Median needs at least one round.
  if (options.minutes < 1 || options.rate < 1 || options.rounds < 1 ||
      (options.coding != "mjpeg" && options.coding != "h264")) {
    throw std::runtime_error("bad option value");
  }
  return options;
}

// Pictures and sound from start, a new file past kFileLimit; the ".kmx" paths.
std::vector<std::string> WriteMjpeg(const Options& options, const fs::path& folder, const SYSTEMTIME& start) {
  std::vector<std::vector<unsigned char>> pictures;
  for (int i = 0; i < kDistinctPictures; ++i) pictures.push_back(dvr::test::MakeJpeg(options.width, options.height, i));
  const std::vector<unsigned char> sound(kSoundBlock, 0x7F);
  std::vector<std::string> paths;
  dvr::kmx::RecordingFileWriter writer;
  // Widened before multiplying so that the product is 64-bit; the defaults give 10 * 60 * 25 =
  // 15000 pictures.
  const int64_t count = int64_t{options.minutes} * 60 * options.rate;
  for (int64_t n = 0; n < count; ++n) {
    dvr::kmx::FrameInfo frame;
    // Computed from n rather than by adding a step, so rounding does not pile up: at 30 pictures a
    // second the offsets are 33, 66 and 100 ms.
    frame.time = dvr::test::TimeAfter(start, n * 1000 / options.rate);
    const bool new_second = dvr::kmx::MillisecondsOf(frame.time) / 1000 != writer.current_second();
    // The first picture finds no open file and takes this branch too, so Finish is also called
    // before anything was created. Waiting for a new second keeps the pictures of one second in
    // the same file.
    if (!writer.IsOpen() || (writer.size() > kFileLimit && new_second)) {
      writer.Finish();
      // The number is the count of paths so far, giving piece0.kmx, piece1.kmx and so on, in time
      // order.
      paths.push_back((folder / ("piece" + std::to_string(paths.size()) + ".kmx")).string());
      if (!writer.Create(paths.back(), {})) throw std::runtime_error("cannot create " + paths.back());
    }
    const std::vector<unsigned char>& jpeg = pictures[static_cast<std::size_t>(n % kDistinctPictures)];
    frame.length = static_cast<uint32_t>(jpeg.size());
    frame.kind = dvr::kmx::kKeyPicture;
    frame.coding = dvr::kmx::kCodingMjpeg;
    frame.device_channel = 1;
    frame.width = static_cast<uint16_t>(options.width);
    frame.height = static_cast<uint16_t>(options.height);
    frame.time_stamp = static_cast<uint32_t>(n * 1000 / options.rate);
    // Copied from the picture so that the sound block carries the same time, channel and time
    // stamp; only the fields that differ are set again.
    dvr::kmx::FrameInfo block = frame;
    block.kind = dvr::kmx::kSound;
    block.coding = dvr::kmx::kCodingMuLaw;
    block.width = block.height = 0;
    block.length = kSoundBlock;
    if (!writer.Append(frame, jpeg.data()) || !writer.Append(block, sound.data())) {
      throw std::runtime_error("cannot append");
    }
  }
  // Finishes the last file; the call in the loop only finishes a file when the next one is about
  // to start.
  writer.Finish();
  return paths;
}

// The recordings' .kmx and .idx files.
std::vector<fs::path> FilesOf(const std::vector<std::string>& recordings) {
  std::vector<fs::path> files;
  for (const std::string& path : recordings) {
    files.emplace_back(path);
    // replace_extension changes a temporary path, so the ".kmx" entry just added stays as it is.
    files.push_back(fs::path(path).replace_extension(".idx"));
  }
  return files;
}

void CopyByReadWrite(const std::vector<fs::path>& files, const fs::path& to) {
  std::vector<char> buffer(kCopyBuffer);
  for (const fs::path& file : files) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::FILE* out = std::fopen((to / file.filename()).c_str(), "wb");
    if (in == nullptr || out == nullptr) throw std::runtime_error("cannot copy " + file.string());
    // Without stdio's own buffering the 1 MiB buffer decides the size of the transfers. setvbuf
    // has to come before the first read or write on a stream.
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (std::size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
      if (std::fwrite(buffer.data(), 1, read, out) != read) throw std::runtime_error("cannot write the copy");
    }
    std::fclose(in);
    // Closing can still report a failed write, so the result counts for the output file but not
    // for the input.
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write the copy");
  }
}

// This overload of copy_file throws on failure, so an incomplete copy ends the run instead of
// giving a figure.
void CopyWithCopyFile(const std::vector<fs::path>& files, const fs::path& to) {
  for (const fs::path& file : files) fs::copy_file(file, to / file.filename(), fs::copy_options::overwrite_existing);
}

template <typename Work>
double Seconds(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's order alone. The list must not be empty; with
// an even count the upper middle value is returned, such as the third smallest of four.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    // The process id keeps runs at the same time apart, and the whole folder is deleted at the
    // end.
    const fs::path folder = fs::path(options.folder) / ("mp4_export_bench-" + std::to_string(getpid()));
    const fs::path copies = folder / "copies";
    fs::create_directories(copies);
    const SYSTEMTIME start = dvr::test::MakeTime(2026, 11, 3, 12, 0, 0);
    std::vector<std::string> recordings;
    const double writing = Seconds([&] {
      if (options.coding == "mjpeg") {
        recordings = WriteMjpeg(options, folder, start);
        return;
      }
      dvr::test::SyntheticRecording recording;
      recording.path = (folder / "h264.kmx").string();
      recording.start = start;
      recording.seconds = options.minutes * 60;
      recording.frames_per_second = options.rate;
      recording.width = options.width;
      recording.height = options.height;
      if (!dvr::test::WriteH264Recording(recording, options.rate * 2)) throw std::runtime_error("no libx264");
      recordings = {recording.path};
    });
    const std::vector<fs::path> files = FilesOf(recordings);
    // Counts both files of each recording. This one total is the basis of all three MB/s figures,
    // the export's included.
    uintmax_t bytes = 0;
    for (const fs::path& file : files) bytes += fs::file_size(file);

    dvr::host::Mp4ExportRequest request;
    request.recordings = recordings;
    request.from = start;
    // The span covers the whole recording: by default it ends 600000 ms after start, while the
    // last picture lies at 14999 * 1000 / 25 = 599960 ms.
    request.to = dvr::test::TimeAfter(start, int64_t{options.minutes} * 60 * 1000);
    request.output = (folder / "span.mp4").string();
    std::vector<double> read_write, copy_file, exporting;
    dvr::host::Mp4ExportResult result;
    CopyByReadWrite(files, copies);  // warms the page cache
    for (int round = 0; round < options.rounds; ++round) {
      read_write.push_back(Seconds([&] { CopyByReadWrite(files, copies); }));
      // Done outside the timed calls, so deleting is not measured and copy_file finds no earlier
      // copy to overwrite.
      fs::remove_all(copies);
      fs::create_directories(copies);
      copy_file.push_back(Seconds([&] { CopyWithCopyFile(files, copies); }));
      fs::remove_all(copies);
      fs::create_directories(copies);
      exporting.push_back(Seconds([&] { result = dvr::host::ExportMp4(request); }));
      if (!result.ok()) throw std::runtime_error("export failed: " + result.message);
    }
    // Has to be read before the folder, which holds the MP4, is removed.
    const uintmax_t mp4_bytes = fs::file_size(request.output);
    fs::remove_all(folder);

    const double megabytes = static_cast<double>(bytes) / 1e6;
    const double export_seconds = Median(exporting);
    const double read_write_seconds = Median(read_write);
    const double copy_file_seconds = Median(copy_file);
    std::printf("recording: %s %dx%d at %d pictures a second%s, %d min, %zu file(s), %.1f MB (written in %.1f s)\n",
                options.coding.c_str(), options.width, options.height, options.rate,
                options.coding == "mjpeg" ? " with mu-law sound" : "", options.minutes, recordings.size(), megabytes,
                writing);
    // The rate is recording bytes read per second, not MP4 bytes written; the picture count comes
    // from the last round.
    std::printf("export:            %7.3f s  %7.0f MB/s  (%lld pictures, MP4 %.1f MB)\n", export_seconds,
                megabytes / export_seconds, static_cast<long long>(result.pictures),
                static_cast<double>(mp4_bytes) / 1e6);
    std::printf("copy, read/write:  %7.3f s  %7.0f MB/s  export / copy = %.2f\n", read_write_seconds,
                megabytes / read_write_seconds, export_seconds / read_write_seconds);
    std::printf("copy, copy_file:   %7.3f s  %7.0f MB/s  export / copy = %.2f\n", copy_file_seconds,
                megabytes / copy_file_seconds, export_seconds / copy_file_seconds);
    // Scales the median to 60 minutes: 1.5 s for a 10-minute recording gives 1.5 * 60 / 10 = 9.0
    // s.
    std::printf("an hour of this recording exports in about %.1f s (medians of %d rounds)\n",
                export_seconds * 60 / options.minutes, options.rounds);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mp4_export_bench: %s\n", error.what());
    return 1;
  }
}
