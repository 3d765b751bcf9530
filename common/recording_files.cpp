// Decoding of recording headers and index entries, the index file reader and
// the index path rule.
#include "common/recording_files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "common/system_time.h"

namespace dvr {
namespace {

// The files are little-endian and are decoded by copying each field from its
// offset into a native field.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kHeaderStartTimeOffset = 8;
constexpr std::size_t kHeaderFirstCounterOffset = 40;
constexpr std::size_t kHeaderSecondCounterOffset = 44;
constexpr std::size_t kHeaderStreamTypeOffset = 58;

constexpr std::size_t kEntryPositionOffset = 4;
constexpr std::size_t kEntryTimeOffset = 16;

constexpr std::string_view kIndexExtension = ".idx";

template <typename Field>
void DecodeField(const unsigned char* bytes, std::size_t offset, Field* field) {
  std::memcpy(field, bytes + offset, sizeof(Field));
}

bool IsDirectorySeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

RecordingHeader DecodeRecordingHeader(const unsigned char* bytes) {
  RecordingHeader header;
  DecodeField(bytes, kHeaderStartTimeOffset, &header.start_time);
  DecodeField(bytes, kHeaderFirstCounterOffset, &header.first_counter);
  DecodeField(bytes, kHeaderSecondCounterOffset, &header.second_counter);
  DecodeField(bytes, kHeaderStreamTypeOffset, &header.stream_type);
  return header;
}

IndexEntry DecodeIndexEntry(const unsigned char* bytes) {
  IndexEntry entry;
  DecodeField(bytes, kEntryPositionOffset, &entry.position);
  DecodeField(bytes, kEntryTimeOffset, &entry.time);
  return entry;
}

bool ReadRecordingHeader(const char* path, RecordingHeader* header) {
  platform::ReadWriteFile file;
  if (path == nullptr || !file.OpenForReading(path)) return false;
  unsigned char bytes[kRecordingHeaderSize];
  if (file.ReadAt(0, bytes, sizeof(bytes)) != static_cast<int64_t>(sizeof(bytes))) return false;
  *header = DecodeRecordingHeader(bytes);
  return true;
}

bool IndexFileReader::Open(const char* path) {
  file_.Close();
  file_offset_ = 0;
  block_size_ = 0;
  block_offset_ = 0;
  ended_ = false;
  return path != nullptr && file_.OpenForReading(path);
}

bool IndexFileReader::Next(IndexEntry* entry) {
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

// Drive, directory and file name are kept as they are, so the result is the
// path up to the extension's '.' followed by the new extension.
void ReplacePathExtension(std::string_view path, std::string_view extension, char* out) {
  const auto name_start = std::find_if(path.rbegin(), path.rend(), IsDirectorySeparator).base();
  const auto separator = static_cast<std::size_t>(name_start - path.begin());
  const std::size_t dot = path.rfind('.');
  const std::string_view stem = dot != std::string_view::npos && dot >= separator ? path.substr(0, dot) : path;

  const std::size_t stem_length = std::min(stem.size(), kMaxPathLength);
  const std::size_t extension_length = std::min(extension.size(), kMaxPathLength - stem_length);
  std::memcpy(out, stem.data(), stem_length);
  std::memcpy(out + stem_length, extension.data(), extension_length);
  out[stem_length + extension_length] = '\0';
}

int MakeIndexPath(const char* recording_path, char* out) {
  ReplacePathExtension(recording_path != nullptr ? recording_path : "", kIndexExtension, out);
  return 1;
}

}  // namespace dvr
