/*
 * Paints, encodes and writes a recorder's recordings up front, channel after channel, as pieces in
 * a temporary folder made for this object. All of it happens in the constructor, where a failure
 * removes the folder and passes the exception on. After that the object just answers lookups, and
 * its destructor deletes the folder.
 */
#include "reference/devsim/disk_recordings.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "reference/capturist/recording_file_writer.h"
#include "reference/devsim/device_clock.h"
#include "reference/devsim/jpeg_encoder.h"
#include "reference/devsim/test_pattern.h"

namespace dvr::devsim {

namespace {

using Clock = std::chrono::system_clock;

int64_t MillisecondsSince1970(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::string MakeFolder() {
  const char* base = getenv("TMPDIR");
  // mkdtemp writes the unique name over the X's in this string's own buffer and creates the
  // folder, so pattern holds the real path afterwards. An unset or empty TMPDIR falls back to
  // /tmp.
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/dvr-devsim-disk-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the recordings folder");
  return pattern;
}

uint64_t FileBytes(const std::string& path) { return static_cast<uint64_t>(std::filesystem::file_size(path)); }

// Records one channel from start for plan.seconds into pieces of plan.piece_seconds.
DiskRecording Record(const RecordingPlan& plan, const std::string& folder, int channel, Clock::time_point start) {
  DiskRecording recording;
  recording.name = "CH" + std::to_string(channel);
  recording.number = channel;
  recording.channel = channel;
  recording.start = kmx::TimeOfMilliseconds(MillisecondsSince1970(start));
  recording.seconds = plan.seconds;

  TestPatternPainter painter(plan.width, plan.height);
  JpegEncoder encoder;
  std::vector<uint8_t> jpeg;
  const int pictures = plan.seconds * plan.frame_rate;
  const int pictures_per_piece = plan.piece_seconds * plan.frame_rate;
  kmx::RecordingFileWriter writer;
  for (int picture = 0; picture < pictures; ++picture) {
    // At 25 pictures a second and 2-second pieces, pictures 0, 50 and 100 each begin a piece, so 5
    // seconds give three pieces, the last one second long. Finish ends the previous piece before
    // Create reuses the writer.
    if (picture % pictures_per_piece == 0) {
      writer.Finish();
      RecordingPiece piece;
      // The count is taken before the new piece is added, so the first stem ends in "CH1_0".
      const std::string stem = folder + "/" + recording.name + "_" + std::to_string(recording.pieces.size());
      piece.kmx_path = stem + ".kmx";
      piece.idx_path = stem + ".idx";
      kmx::RecordingSummary summary;
      summary.stream_type = kmx::kStreamMjpeg;
      summary.device_channel = static_cast<uint8_t>(channel);
      if (!writer.Create(piece.kmx_path, summary)) throw std::runtime_error("cannot create " + piece.kmx_path);
      recording.pieces.push_back(std::move(piece));
    }
    // Worked out from the picture's number instead of adding up a rounded step, so no error
    // accumulates: at 30 pictures a second, picture 1 is at 33 ms and picture 30 at exactly 1000
    // ms. The 64-bit product cannot overflow for an int picture number.
    const auto offset = std::chrono::milliseconds(int64_t{picture} * 1000 / plan.frame_rate);
    const Clock::time_point when = start + offset;
    SceneTile tile;
    tile.scene.device_name = plan.device_name;
    tile.scene.channel = channel;
    tile.scene.clock_text = DeviceClock::Text(when);
    tile.scene.tick = picture;
    tile.width = plan.width;
    tile.height = plan.height;
    const std::vector<uint8_t>& pixels = painter.Paint({tile});
    if (!encoder.Encode(pixels.data(), plan.width, painter.stride(), plan.height, plan.jpeg_quality, &jpeg)) {
      throw std::runtime_error("cannot encode a recorded picture");
    }
    kmx::FrameInfo frame;
    frame.length = static_cast<uint32_t>(jpeg.size());
    frame.kind = kmx::kKeyPicture;
    frame.coding = kmx::kCodingMjpeg;
    frame.device_channel = static_cast<uint8_t>(channel);
    frame.width = static_cast<uint16_t>(plan.width);
    frame.height = static_cast<uint16_t>(plan.height);
    frame.time_stamp = static_cast<uint32_t>(offset.count());
    frame.time = kmx::TimeOfMilliseconds(MillisecondsSince1970(when));
    if (!writer.Append(frame, jpeg.data())) throw std::runtime_error("cannot write a recorded picture");
  }
  writer.Finish();
  // Sizes are read after the last Finish, when nothing more is written to the files.
  for (RecordingPiece& piece : recording.pieces) {
    piece.kmx_bytes = FileBytes(piece.kmx_path);
    piece.idx_bytes = FileBytes(piece.idx_path);
  }
  return recording;
}

}  // namespace

DiskRecordings::DiskRecordings(const RecordingPlan& plan) : folder_(MakeFolder()) {
  try {
    // A zero frame rate or piece length would make Record divide by zero.
    if (plan.seconds < 1 || plan.piece_seconds < 1 || plan.frame_rate < 1) {
      throw std::runtime_error("recording lengths and frame rate must be at least 1");
    }
    // Whole seconds, so that every piece starts at a second of its own.
    const Clock::time_point end = std::chrono::floor<std::chrono::seconds>(plan.end);
    // An end of 12:00:10.700 is cut to 12:00:10, so a 5-second recording starts at 12:00:05. All
    // channels share this start.
    const Clock::time_point start = end - std::chrono::seconds(plan.seconds);
    for (int channel = 1; channel <= plan.channels; ++channel) {
      recordings_.push_back(Record(plan, folder_, channel, start));
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the folder has to be
    // removed here. The error code keeps a failed removal from replacing the original exception.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
}

DiskRecordings::~DiskRecordings() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

const DiskRecording* DiskRecordings::Find(int disk, int number) const {
  if (disk != kRecordingDisk) return nullptr;
  const auto found = std::find_if(recordings_.begin(), recordings_.end(),
                                  [number](const DiskRecording& recording) { return recording.number == number; });
  // The pointer stays valid as long as this object lives, since recordings_ does not change after
  // construction.
  return found == recordings_.end() ? nullptr : &*found;
}

}  // namespace dvr::devsim
