// Reads the entries of an index file in order, as common's IndexFileReader
// does (the index ends at the first read shorter than an entry or at the
// first entry whose time is not valid), but a block of entries at a time:
// one read per entry made the scan of a day's index (86 400 entries) some
// fifty times slower than a buffered read of the same file.
#pragma once

#include <array>
#include <cstddef>

#include "common/recording_files.h"
#include "platform/files.h"

namespace dvr::playback {

inline constexpr std::size_t kIndexEntriesPerRead = 2048;

class BufferedIndexReader {
 public:
  bool Open(const char* path);
  // The next entry; false at the end of the index.
  bool Next(IndexEntry* entry);

 private:
  platform::ReadWriteFile file_;
  std::array<unsigned char, kIndexEntriesPerRead * kIndexEntrySize> block_{};
  uint64_t file_offset_ = 0;
  std::size_t block_size_ = 0;
  std::size_t block_offset_ = 0;
  bool ended_ = false;
};

}  // namespace dvr::playback
