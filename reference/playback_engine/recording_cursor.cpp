#include "reference/playback_engine/recording_cursor.h"

#include <algorithm>

#include "common/system_time.h"
#include "reference/capturist/kmx_format.h"

namespace dvr::engine {
namespace {

constexpr int kFullPercent = 100;
constexpr int64_t kMillisecondsPerSecond = 1000;
// The index is read this many entries at a time, so that a long recording's
// index (3 MB for a day) needs no buffer of its size.
constexpr std::size_t kIndexBlockEntries = 2048;

// Seconds since 1970; -1 for a time before.
int64_t SecondOf(const SYSTEMTIME& time) {
  const int64_t milliseconds = kmx::MillisecondsOf(time);
  return milliseconds < 0 ? -1 : milliseconds / kMillisecondsPerSecond;
}

}  // namespace

bool RecordingCursor::Open(const std::string& path, int32_t range_start, int32_t range_end) {
  if (!source_.Open(path)) return false;
  const uint64_t size = source_.Size();
  unsigned char header[kRecordingHeaderSize];
  if (size < kRecordingHeaderSize || source_.ReadAt(0, header, sizeof header) != sizeof header ||
      !kmx::HasRecordingMagic(header)) {
    damaged_ = true;
    return true;
  }
  if (!LoadIndex(path, size)) {
    damaged_ = true;
    return true;
  }
  if (range_start > 0) {
    // A start at the file's length holds nothing: the first step meets the end.
    if (static_cast<uint64_t>(range_start) < kRecordingHeaderSize || static_cast<uint64_t>(range_start) > size) {
      damaged_ = true;
      return true;
    }
    begin_ = static_cast<uint64_t>(range_start);
  }
  // An end offset of 0, or one at or past the end of the data (the file's
  // length), lies beyond the index: the range plays to the end of the data,
  // the unfinished second after the last entry included.
  if (range_end > 0 && static_cast<uint64_t>(range_end) < size) {
    // The range ends with the second that starts at range_end.
    const auto after = std::upper_bound(positions_.begin(), positions_.end(), static_cast<uint64_t>(range_end));
    if (after != positions_.end()) {
      limit_ = *after;
    } else if (!positions_.empty()) {
      // The range ends with the last indexed second. Frames after it that
      // have no entry (the recording was cut there, or is still written)
      // belong to a later second: the first of them is the limit.
      last_range_second_ = last_indexed_second_;
      FindLimitAfter(positions_.back());
    }
  }
  return true;
}

void RecordingCursor::FindLimitAfter(uint64_t start) {
  kmx::FrameAt frame;
  for (uint64_t at = start; kmx::ReadFrameAt(source_, at, &frame) == kmx::FrameRead::Frame; at = frame.End()) {
    if (EndsRangeAt(at, frame)) return;
  }
}

bool RecordingCursor::EndsRangeAt(uint64_t at, const kmx::FrameAt& frame) {
  if (last_range_second_ < 0 || SecondOf(frame.info.time) <= last_range_second_) return false;
  limit_ = at;
  return true;
}

// Positions must rise and lie inside the file; an index that is missing or
// empty is no damage (a recording cut before its first second was over). The
// index ends as IndexFileReader ends it: at a short entry or at the first
// entry whose time is not valid.
bool RecordingCursor::LoadIndex(const std::string& path, uint64_t size) {
  char index_path[kPathBuffer];
  MakeIndexPath(path.c_str(), index_path);
  kmx::FileByteSource index;
  if (!index.Open(index_path)) return true;
  positions_.reserve(static_cast<std::size_t>(index.Size() / kIndexEntrySize));
  std::vector<unsigned char> block(kIndexBlockEntries * kIndexEntrySize);
  int64_t last = static_cast<int64_t>(kRecordingHeaderSize) - 1;
  for (uint64_t offset = 0;; offset += block.size()) {
    const int64_t count = index.ReadAt(offset, block.data(), block.size());
    if (count <= 0) return true;
    const auto read = static_cast<std::size_t>(count);
    for (std::size_t at = 0; at + kIndexEntrySize <= read; at += kIndexEntrySize) {
      const IndexEntry entry = DecodeIndexEntry(block.data() + at);
      if (IsValidSystemTime(entry.time) == 0) return true;
      if (entry.position <= last || static_cast<uint64_t>(entry.position) >= size) return false;
      last = entry.position;
      positions_.push_back(static_cast<uint64_t>(entry.position));
      last_indexed_second_ = SecondOf(entry.time);
    }
    if (read < block.size()) return true;
  }
}

uint64_t RecordingCursor::BlockStart(uint64_t offset) const {
  const auto after = std::lower_bound(positions_.begin(), positions_.end(), offset);
  if (after == positions_.begin()) return begin_;
  return std::max(begin_, *std::prev(after));
}

bool RecordingCursor::HasEntryAfter(uint64_t offset) const {
  return !positions_.empty() && positions_.back() > offset;
}

CursorStep RecordingCursor::Take(const kmx::FrameAt& frame, CursorFrame* out) {
  if (!kmx::ReadPayload(source_, frame, &out->payload)) return CursorStep::Damaged;
  out->frame = frame;
  read_ = true;
  start_ = frame.offset;
  end_ = frame.End();
  return CursorStep::Frame;
}

CursorStep RecordingCursor::Next(CursorFrame* out) {
  if (damaged_) return CursorStep::Damaged;
  const uint64_t at = read_ ? end_ : begin_;
  if (at >= limit_) return CursorStep::Bound;
  kmx::FrameAt frame;
  switch (kmx::ReadFrameAt(source_, at, &frame)) {
    case kmx::FrameRead::Frame:
      // A file that grows may bring the range's limit only now.
      return EndsRangeAt(at, frame) ? CursorStep::Bound : Take(frame, out);
    case kmx::FrameRead::End:
      return CursorStep::Bound;
    case kmx::FrameRead::Cut:
      // Only the unfinished second after the last entry may end in a cut frame.
      return HasEntryAfter(at) ? CursorStep::Damaged : CursorStep::Bound;
    case kmx::FrameRead::Damaged:
      break;
  }
  return CursorStep::Damaged;
}

CursorStep RecordingCursor::ScanBlock(uint64_t start) {
  block_.clear();
  block_start_ = start;
  const auto next = std::upper_bound(positions_.begin(), positions_.end(), start);
  const uint64_t stop = std::min(limit_, next == positions_.end() ? UINT64_MAX : *next);
  for (uint64_t at = start; at < stop;) {
    kmx::FrameAt frame;
    const kmx::FrameRead read = kmx::ReadFrameAt(source_, at, &frame);
    if (read == kmx::FrameRead::End || (read == kmx::FrameRead::Cut && !HasEntryAfter(at))) break;
    if (read == kmx::FrameRead::Frame && EndsRangeAt(at, frame)) break;
    if (read != kmx::FrameRead::Frame || frame.End() > stop) {
      block_start_ = UINT64_MAX;
      return CursorStep::Damaged;
    }
    block_.push_back(frame);
    at = frame.End();
  }
  return CursorStep::Frame;
}

CursorStep RecordingCursor::Previous(CursorFrame* out) {
  if (damaged_) return CursorStep::Damaged;
  const uint64_t before = read_ ? start_ : UINT64_MAX;
  if (before <= begin_) return CursorStep::Bound;
  uint64_t block = BlockStart(std::min(before, limit_));
  for (;;) {
    // The last second of a recording being written may have grown since.
    const bool stale = block != block_start_ || before > (block_.empty() ? block : block_.back().End());
    if (stale && ScanBlock(block) == CursorStep::Damaged) return CursorStep::Damaged;
    const auto found = std::lower_bound(block_.begin(), block_.end(), before,
                                        [](const kmx::FrameAt& frame, uint64_t value) { return frame.offset < value; });
    if (found != block_.begin()) return Take(*std::prev(found), out);
    if (block <= begin_) return CursorStep::Bound;
    block = BlockStart(block);
  }
}

int RecordingCursor::Progress() const {
  if (!read_) return 0;
  const uint64_t last = std::min(limit_, source_.Size());
  if (last <= begin_ || end_ >= last) return kFullPercent;
  return static_cast<int>((end_ - begin_) * kFullPercent / (last - begin_));
}

}  // namespace dvr::engine
