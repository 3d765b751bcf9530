#include "playback/index_reader.h"

#include "common/system_time.h"

namespace dvr::playback {

bool BufferedIndexReader::Open(const char* path) {
  file_.Close();
  file_offset_ = 0;
  block_size_ = 0;
  block_offset_ = 0;
  ended_ = false;
  return path != nullptr && file_.OpenForReading(path);
}

bool BufferedIndexReader::Next(IndexEntry* entry) {
  if (ended_ || !file_.IsOpen()) return false;
  if (block_size_ - block_offset_ < kIndexEntrySize) {
    // Whole entries only: a partial one at the end of a block is read again
    // at the start of the next.
    file_offset_ += block_offset_;
    const int64_t read = file_.ReadAt(file_offset_, block_.data(), block_.size());
    block_size_ = read > 0 ? static_cast<std::size_t>(read) : 0;
    block_offset_ = 0;
    if (block_size_ < kIndexEntrySize) {
      ended_ = true;
      return false;
    }
  }
  const IndexEntry decoded = DecodeIndexEntry(block_.data() + block_offset_);
  if (!IsValidSystemTime(decoded.time)) {
    ended_ = true;
    return false;
  }
  block_offset_ += kIndexEntrySize;
  *entry = decoded;
  return true;
}

}  // namespace dvr::playback
