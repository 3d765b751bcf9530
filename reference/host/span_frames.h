// The frames of a span of device time across a channel's recordings, in
// time order: the recordings sorted by their first frames' times, each read
// through the playback engine's recording cursor from the indexed second
// that holds the span's start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference/playback_engine/recording_cursor.h"

namespace dvr::host {

enum class SpanStep {
  kFrame,        // a frame whose device time lies in the span
  kEnd,          // no frame of the span follows
  kDamaged,      // the recording being read is damaged there
  kOverlapping,  // the next recording starts before the last frame read
};

class SpanFrames {
 public:
  // from_ms and to_ms: milliseconds since 1970 of the span [from, to).
  // false (with a message naming the file) when a recording cannot be read
  // or its first frame is damaged.
  bool Open(const std::vector<std::string>& recordings, int64_t from_ms, int64_t to_ms, std::string* message);
  // Whether any recording that starts before the span ends says it holds sound.
  bool has_sound() const { return has_sound_; }

  SpanStep Next(engine::CursorFrame* out);
  // The frame's device time, milliseconds since 1970, as Next read it.
  int64_t time_ms() const { return last_ms_; }
  // Percent of the recordings' bytes from their start positions read.
  int Progress() const;
  // The recording being read (for messages).
  const std::string& current_path() const;

 private:
  struct Recording {
    std::string path;
    int64_t first_ms = 0;   // of its first frame
    uint64_t start = 0;     // where reading starts: the span's indexed second, or the first frame
    uint64_t size = 0;
  };
  // Counts the recording being read as read and closes it.
  void CloseCurrent();

  std::vector<Recording> recordings_;
  int64_t from_ms_ = 0;
  int64_t to_ms_ = 0;
  bool has_sound_ = false;
  std::size_t next_ = 0;  // of recordings_, the one to open next
  std::optional<engine::RecordingCursor> cursor_;  // of recordings_[next_ - 1] while it is read
  int64_t last_ms_ = -1;
  uint64_t total_bytes_ = 0;
  uint64_t done_bytes_ = 0;   // of the recordings finished
  uint64_t read_bytes_ = 0;   // of the one being read
};

}  // namespace dvr::host
