/*
 * Works out which files a download consists of and what time a recording covers from small
 * fixed-layout files, without opening a recording itself. GroupPieces builds names from a stored
 * count, and ReadRecordingSpan reads just two index entries. Both answer nullopt when the bytes
 * they need cannot be read.
 */
#include "reference/host/recording_files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// The group file: 4 bytes not read, then the number of pieces, signed 32-bit.
constexpr std::size_t kGroupFileSize = 8;
constexpr std::size_t kGroupCountOffset = 4;
constexpr std::size_t kIndexEntrySize = 36;
constexpr std::size_t kIndexTimeOffset = 16;

SYSTEMTIME TimeAt(const char* entry) {
  SYSTEMTIME time{};
  std::memcpy(&time, entry + kIndexTimeOffset, sizeof time);
  return time;
}

}  // namespace

// A count of 3 in a/5.grp gives a/5.kmx, a/5_1.kmx and a/5_2.kmx; whether they exist is not
// checked. A count of zero or less gives an empty list, not nullopt.
std::optional<std::vector<std::string>> GroupPieces(const std::string& group_file) {
  std::ifstream file(group_file, std::ios::binary);
  char header[kGroupFileSize] = {};
  if (!file.read(header, sizeof header)) return std::nullopt;
  int32_t count = 0;
  std::memcpy(&count, header + kGroupCountOffset, sizeof count);
  const fs::path path(group_file);
  const std::string stem = (path.parent_path() / path.stem()).string();
  std::vector<std::string> pieces;
  for (int32_t piece = 0; piece < count; ++piece) {
    pieces.push_back(stem + (piece == 0 ? "" : "_" + std::to_string(piece)) + ".kmx");
  }
  return pieces;
}

std::optional<RecordingSpan> ReadRecordingSpan(const std::string& recording) {
  std::ifstream index(fs::path(recording).replace_extension(".idx"), std::ios::binary | std::ios::ate);
  if (!index) return std::nullopt;
  const std::streamoff size = index.tellg();
  // The division drops an unfinished last entry: 100 bytes hold 2 entries, the last at offset 36.
  // A single entry is both first and last.
  const std::streamoff entries = size / static_cast<std::streamoff>(kIndexEntrySize);
  if (entries <= 0) return std::nullopt;
  char entry[kIndexEntrySize];
  RecordingSpan span;
  index.seekg(0);
  if (!index.read(entry, sizeof entry)) return std::nullopt;
  span.first = TimeAt(entry);
  index.seekg((entries - 1) * static_cast<std::streamoff>(kIndexEntrySize));
  if (!index.read(entry, sizeof entry)) return std::nullopt;
  span.last = TimeAt(entry);
  return span;
}

}  // namespace dvr::host
