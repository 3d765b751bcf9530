// Writes one recording: the ".kmx" file (header, then frame records) and its
// ".idx" index. Frames are written as they come; the index entry of a second
// is written only once the second is over and all of its frames are in the
// file, and the header is rewritten after it. A process that dies at any
// moment so leaves a file whose every indexed second is whole, followed at
// most by the frames of one unfinished second (the last possibly cut).
// Not thread-safe: one owner at a time.
#pragma once

#include <cstdint>
#include <string>

#include "reference/capturist/kmx_format.h"

namespace dvr::kmx {

class RecordingFileWriter {
 public:
  RecordingFileWriter() = default;
  ~RecordingFileWriter();
  RecordingFileWriter(const RecordingFileWriter&) = delete;
  RecordingFileWriter& operator=(const RecordingFileWriter&) = delete;

  enum class CreateResult {
    kCreated,
    kNameTaken,  // path or its index already exists (a file, a link, anything): nothing was made
    kFailed,     // the files cannot be made for another reason: nothing was made
  };
  // Creates path and its index, never replacing or writing through anything
  // that already has either name, so that a recording never overwrites
  // another one's files. summary gives the slot, record event, title and
  // stream type; the times and counters come from the frames.
  CreateResult CreateNew(const std::string& path, const RecordingSummary& summary);
  // CreateNew for a writer that has no other name to try: true when created.
  bool Create(const std::string& path, const RecordingSummary& summary) {
    return CreateNew(path, summary) == CreateResult::kCreated;
  }
  bool IsOpen() const { return recording_ >= 0; }

  // Appends one frame (its time must be valid and not before the current
  // second). false on a write failure; the file stays as it was before.
  bool Append(const FrameInfo& frame, const unsigned char* payload);
  // Sets the title kept in the header from the next header write on.
  void SetTitle(const char* title);
  // Indexes the current second, writes the final header and closes both
  // files. Safe to call on a closed writer.
  void Finish();

  // The second (milliseconds since 1970 / 1000) of the frames being
  // collected; -1 before the first frame.
  int64_t current_second() const { return current_second_; }
  uint64_t size() const { return size_; }
  // The second of the file's first frame; -1 before it.
  int64_t first_second() const { return first_second_; }
  const std::string& path() const { return path_; }
  const RecordingSummary& summary() const { return summary_; }

 private:
  bool FinishSecond();
  bool WriteHeader();
  void CloseFiles();

  std::string path_;
  int recording_ = -1;
  int index_ = -1;
  RecordingSummary summary_;
  uint64_t size_ = 0;
  int64_t first_second_ = -1;
  int64_t current_second_ = -1;
  IndexRecord second_;  // the second being collected
};

}  // namespace dvr::kmx
