// What the libraries read of recordings: the header of a recording file
// (".kmx"), the entries of its index file (".idx"), and the index path rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dvr_types.h"
#include "platform/files.h"

namespace dvr {

// Paths are at most 259 characters; buffers hold 260 bytes.
inline constexpr std::size_t kMaxPathLength = 259;
inline constexpr std::size_t kPathBuffer = 260;

inline constexpr std::size_t kRecordingHeaderSize = 80;
inline constexpr std::size_t kIndexEntrySize = 36;

struct RecordingHeader {
  SYSTEMTIME start_time{};        // offset 8
  uint32_t first_counter = 0;     // offset 40
  uint32_t second_counter = 0;    // offset 44
  uint8_t stream_type = 0;        // offset 58

  // The recording's length: second counter minus first.
  uint32_t Length() const { return second_counter - first_counter; }
  // Stream types 3, 4, 5 and 6 carry sound.
  bool HasSound() const { return stream_type >= 3 && stream_type <= 6; }
};

struct IndexEntry {
  int32_t position = 0;           // offset 4: position in the recording
  SYSTEMTIME time{};              // offset 16
};

// Reads the first 80 bytes of the recording; false when the file cannot be
// read or is shorter.
bool ReadRecordingHeader(const char* path, RecordingHeader* header);
// Decodes one 80-byte header.
RecordingHeader DecodeRecordingHeader(const unsigned char* bytes);
// Decodes one 36-byte entry.
IndexEntry DecodeIndexEntry(const unsigned char* bytes);

// Entries an IndexFileReader reads at a time: one read per entry made the
// scan of a day's index (86 400 entries) some fifty times slower.
inline constexpr std::size_t kIndexEntriesPerRead = 2048;

// Reads the entries of an index file in order, a block of entries at a time.
// The index ends where fewer than 36 bytes remain or at the first entry
// whose time fails IsValidSystemTime.
class IndexFileReader {
 public:
  bool Open(const char* path);
  // The next entry; false at the end of the index.
  bool Next(IndexEntry* entry);

 private:
  platform::ReadWriteFile file_;
  std::array<unsigned char, kIndexEntriesPerRead * kIndexEntrySize> block_{};
  uint64_t file_offset_ = 0;  // of the block's first byte
  std::size_t block_size_ = 0;
  std::size_t block_offset_ = 0;
  bool ended_ = false;
};

// Writes path with its extension replaced by (or, without one, followed by)
// extension into out (kPathBuffer bytes, always terminated; an overlong
// result is cut). Both '\\' and '/' separate directories; the extension
// starts at the last '.' after the last separator.
void ReplacePathExtension(std::string_view path, std::string_view extension, char* out);

// The recording's index path: its extension replaced by ".idx" as
// ReplacePathExtension does. Returns 1.
int MakeIndexPath(const char* recording_path, char* out);

}  // namespace dvr
