// Moving through the frames of one recording, forward and backward, within
// range offsets. The index gives where each second begins; going backward
// reads the frame headers of one second at a time and keeps them. A file
// being recorded may grow while it is read. A range ends with the second
// that begins at its end offset: at the next index entry, or, after the last
// entry, at the first frame of a later second. An end offset of 0, or one
// at or past the end of the data (the file's length), lies beyond the index:
// the range runs to the end of the data. Not thread-safe: one owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/recording_files.h"
#include "reference/capturist/frame_reader.h"

namespace dvr::engine {

struct CursorFrame {
  kmx::FrameAt frame;
  std::vector<unsigned char> payload;
};

// Where a cursor stands: after which frame, if any.
struct CursorMark {
  bool read = false;
  uint64_t start = 0;  // of the last read frame
  uint64_t end = 0;
};

enum class CursorStep {
  Frame,    // the next frame in that direction
  Bound,    // the end (forward) or the beginning (backward) of the file or range
  Damaged,  // the file is damaged there
};

class RecordingCursor {
 public:
  // false when the file cannot be opened for reading. A header, index or
  // range that does not fit the file leaves the cursor damaged: every step
  // then gives CursorStep::Damaged.
  bool Open(const std::string& path, int32_t range_start, int32_t range_end);

  // The frame after (before) the one last read; with none read yet, the
  // first (last) frame.
  CursorStep Next(CursorFrame* out);
  CursorStep Previous(CursorFrame* out);
  // Forgets the last read frame, so the next read starts from the beginning
  // (Next) or the end (Previous).
  void Rewind() { read_ = false; }
  // Where the cursor stands now, and going back there: the reads since are
  // taken back as if they had not happened.
  CursorMark Mark() const { return {read_, start_, end_}; }
  void Return(const CursorMark& mark) { read_ = mark.read, start_ = mark.start, end_ = mark.end; }
  // Percent of the file or range before the end of the last read frame.
  int Progress() const;

 private:
  bool LoadIndex(const std::string& path, uint64_t size);
  // The largest index position below offset, or begin_ when that is later.
  uint64_t BlockStart(uint64_t offset) const;
  bool HasEntryAfter(uint64_t offset) const;
  // Walks the frames from start until one ends the range (EndsRangeAt).
  void FindLimitAfter(uint64_t start);
  // Whether the frame at offset at lies in a second after the range's last
  // one when no index entry marks that second; it then becomes the limit.
  bool EndsRangeAt(uint64_t at, const kmx::FrameAt& frame);
  CursorStep ScanBlock(uint64_t start);
  CursorStep Take(const kmx::FrameAt& frame, CursorFrame* out);

  kmx::FileByteSource source_;
  // Where each indexed second starts, rising.
  std::vector<uint64_t> positions_;
  bool damaged_ = false;
  uint64_t begin_ = kRecordingHeaderSize;
  uint64_t limit_ = UINT64_MAX;  // the range's end: no frame starts at or after it
  int64_t last_indexed_second_ = -1;  // seconds since 1970 of the last index entry
  // The range's last second when no index entry follows it, else -1.
  int64_t last_range_second_ = -1;
  bool read_ = false;
  uint64_t start_ = 0;  // of the last read frame
  uint64_t end_ = 0;
  // The frames of one second (from block_start_ to the next index position).
  uint64_t block_start_ = UINT64_MAX;
  std::vector<kmx::FrameAt> block_;
};

}  // namespace dvr::engine
