// The recording of one live slot: which files it writes, when it starts a
// new one, and the record log row of each. Every member takes the slot's
// lock, so the engine's thread (frames) and the host's (start, stop, names)
// may call at the same time.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "reference/capturist/kmx_format.h"
#include "reference/capturist/record_log.h"
#include "reference/capturist/recording_file_writer.h"

namespace dvr::capturist {

// What a file is started with; copied from the library's settings.
struct FilePolicy {
  std::string folder;
  AddRecordFunction add_record = nullptr;
  uint64_t file_bytes = 0;
  int64_t file_seconds = 0;
};

class SlotRecorder {
 public:
  void SetNumber(int slot) { slot_ = slot; }
  void SetConnection(const char* address, const char* name);
  void SetTitle(const char* title);

  void Start(const FilePolicy& policy, int record_event);
  // Finishes the current file; false when the slot was not being recorded.
  bool Stop();
  bool IsRecording() const;
  // The path of the file being written; false when there is none.
  bool CurrentFile(std::string* path) const;

  // One compressed frame from the live library; false when it was not written.
  // A frame whose time is all zero came without a device time: it takes the
  // time of the slot's last frame that had one (sound blocks come between
  // pictures that carry the device clock), or this computer's before any.
  bool Take(kmx::FrameInfo frame, const unsigned char* payload);

 private:
  bool NeedsNewFile(const kmx::FrameInfo& frame) const;
  bool StartFile(const kmx::FrameInfo& frame);

  mutable std::mutex mutex_;
  int slot_ = 0;
  bool recording_ = false;
  int record_event_ = 0;
  FilePolicy policy_;
  std::string address_;
  std::string title_;
  SYSTEMTIME last_device_time_{};  // wYear 0 = none yet
  kmx::RecordingFileWriter writer_;
};

}  // namespace dvr::capturist
