/*
 * Delivers the frames of a time span from several recordings as one sequence. Open checks each
 * file, finds where reading should start and sorts the recordings; it comes once, before Next.
 * Next then keeps one cursor open at a time, moves to the following recording when the cursor
 * reaches its bound, and drops frames before the span. Byte counts kept along the way feed
 * Progress.
 */
#include "reference/host/span_frames.h"

#include <algorithm>

#include "common/recording_files.h"
#include "reference/capturist/frame_reader.h"
#include "reference/capturist/kmx_format.h"

namespace dvr::host {
namespace {

constexpr int kFullPercent = 100;

// The position of the last indexed second that begins at or before from_ms;
// 0 when none does or the index is missing.
uint64_t IndexedStart(const std::string& path, int64_t from_ms) {
  char index_path[kPathBuffer];
  MakeIndexPath(path.c_str(), index_path);
  IndexFileReader index;
  if (!index.Open(index_path)) return 0;
  uint64_t start = 0;
  IndexEntry entry;
  while (index.Next(&entry)) {
    // Stopping here relies on entries in time order. With seconds 10, 11 and 12 indexed and a span
    // from 11.5, the position of 11 is returned.
    if (kmx::MillisecondsOf(entry.time) > from_ms) break;
    start = static_cast<uint64_t>(std::max(entry.position, 0));
  }
  return start;
}

}  // namespace

bool SpanFrames::Open(const std::vector<std::string>& recordings, int64_t from_ms, int64_t to_ms,
                      std::string* message) {
  from_ms_ = from_ms;
  to_ms_ = to_ms;
  for (const std::string& path : recordings) {
    kmx::FileByteSource source;
    unsigned char header[kRecordingHeaderSize];
    if (!source.Open(path) || source.ReadAt(0, header, sizeof header) != sizeof header ||
        !kmx::HasRecordingMagic(header)) {
      *message = path + " is not a recording that can be read";
      return false;
    }
    kmx::FrameAt first;
    const kmx::FrameRead read = kmx::ReadFrameAt(source, kRecordingHeaderSize, &first);
    if (read == kmx::FrameRead::End || read == kmx::FrameRead::Cut) continue;  // no whole frame yet
    if (read == kmx::FrameRead::Damaged) {
      *message = path + " is damaged at its first frame";
      return false;
    }
    const int64_t first_ms = kmx::MillisecondsOf(first.info.time);
    // The span excludes its end, so a recording that starts exactly there is left out. One that
    // starts before the span stays, as it may reach into it.
    if (first_ms >= to_ms) continue;
    has_sound_ = has_sound_ || DecodeRecordingHeader(header).HasSound();
    Recording recording{path, first_ms, std::max<uint64_t>(IndexedStart(path, from_ms), kRecordingHeaderSize),
                        source.Size()};
    // An index position beyond the end of the file is held to the size, or the subtraction below
    // would wrap around.
    recording.start = std::min(recording.start, recording.size);
    total_bytes_ += recording.size - recording.start;
    recordings_.push_back(std::move(recording));
  }
  std::stable_sort(recordings_.begin(), recordings_.end(),
                   [](const Recording& a, const Recording& b) { return a.first_ms < b.first_ms; });
  return true;
}

void SpanFrames::CloseCurrent() {
  if (!cursor_) return;
  // The whole stretch counts as read, including bytes after the last frame. next_ is already one
  // past the recording being closed.
  done_bytes_ += recordings_[next_ - 1].size - recordings_[next_ - 1].start;
  read_bytes_ = 0;
  cursor_.reset();
}

SpanStep SpanFrames::Next(engine::CursorFrame* out) {
  for (;;) {
    if (!cursor_) {
      if (next_ == recordings_.size()) return SpanStep::kEnd;
      // next_ moves on before anything can fail, so current_path() names this recording in an
      // error message.
      const Recording& recording = recordings_[next_++];
      // Overlap matters only once a frame of the span has been read; among frames before the span
      // it is ignored.
      if (last_ms_ >= from_ms_ && recording.first_ms < last_ms_) return SpanStep::kOverlapping;
      // The cursor takes a start of 0 as its first frame; it checks any other.
      const uint64_t start = recording.start > kRecordingHeaderSize ? recording.start : 0;
      if (!cursor_.emplace().Open(recording.path, static_cast<int32_t>(start), 0)) return SpanStep::kDamaged;
    }
    switch (cursor_->Next(out)) {
      case engine::CursorStep::Frame:
        break;
      case engine::CursorStep::Bound:
        CloseCurrent();
        continue;
      case engine::CursorStep::Damaged:
        return SpanStep::kDamaged;
    }
    read_bytes_ = out->frame.End() - recordings_[next_ - 1].start;
    last_ms_ = kmx::MillisecondsOf(out->frame.info.time);
    if (last_ms_ >= to_ms_) return SpanStep::kEnd;
    // A frame before the span falls through to the next round of the loop and is not returned.
    if (last_ms_ >= from_ms_) return SpanStep::kFrame;
  }
}

int SpanFrames::Progress() const {
  if (total_bytes_ == 0) return kFullPercent;
  // With 4000 bytes in total, 1000 done and 500 read of the current recording, this gives 37. The
  // cap keeps the result at 100 or less.
  return static_cast<int>(std::min<uint64_t>(done_bytes_ + read_bytes_, total_bytes_) * kFullPercent / total_bytes_);
}

const std::string& SpanFrames::current_path() const {
  static const std::string kNone;
  return next_ == 0 ? kNone : recordings_[next_ - 1].path;
}

}  // namespace dvr::host
