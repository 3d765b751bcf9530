// The recordings on a simulated recorder's disk: made once, when the device
// starts, from the device's own test pattern in the companion library's
// recording format, one recording a channel, each kept as pieces (a ".kmx"
// file and its ".idx" index apiece) of a few seconds. They live in a
// temporary folder of their own, removed with the object. Read-only after
// construction, so any thread may read them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dvr_types.h"
#include "reference/devsim/simulator.h"

namespace dvr::devsim {

// The disk that holds the recordings; the recorder's other disks are empty.
inline constexpr int kRecordingDisk = 1;

struct RecordingPiece {
  std::string kmx_path;
  std::string idx_path;
  uint64_t kmx_bytes = 0;
  uint64_t idx_bytes = 0;
};

struct DiskRecording {
  std::string name;  // "CH<channel>", the search list's first word
  int number = 0;    // 1.., the search list's number and the download's
  int channel = 0;
  SYSTEMTIME start{};
  int seconds = 0;
  std::vector<RecordingPiece> pieces;
};

struct RecordingPlan {
  std::string device_name;
  int channels = 0;
  int width = 0;
  int height = 0;
  int frame_rate = 0;
  int jpeg_quality = 0;
  int seconds = 0;        // length of each recording
  int piece_seconds = 0;  // length of each piece (the last may be shorter)
  std::chrono::system_clock::time_point end;  // device time the recordings end at
};

class DiskRecordings {
 public:
  // Throws std::runtime_error when the folder or a file cannot be made.
  explicit DiskRecordings(const RecordingPlan& plan);
  ~DiskRecordings();
  DiskRecordings(const DiskRecordings&) = delete;
  DiskRecordings& operator=(const DiskRecordings&) = delete;

  // Channel by channel, from channel 1.
  const std::vector<DiskRecording>& recordings() const { return recordings_; }
  // The recording of that number on that disk, or nullptr.
  const DiskRecording* Find(int disk, int number) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<DiskRecording> recordings_;
};

}  // namespace dvr::devsim
