// Recording and index files for the playback tests, written in the layouts
// the libraries read: the 80-byte recording header and 36-byte index entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvr_types.h"

namespace dvr::test {

// Stream types: 3..6 carry sound.
inline constexpr uint8_t kStreamWithSound = 3;
inline constexpr uint8_t kStreamWithoutSound = 1;

// Writes an 80-byte recording header (and nothing else) to path.
void WriteRecording(const std::string& path, uint8_t stream_type);

struct TestIndexEntry {
  int32_t position = 0;
  SYSTEMTIME time{};
};

// Writes entries as an index file to path.
void WriteIndex(const std::string& path, const std::vector<TestIndexEntry>& entries);

// count entries, one a second from start, at positions first_position,
// first_position + step, ...
std::vector<TestIndexEntry> IndexEverySecond(const SYSTEMTIME& start, int count, int32_t first_position = 0,
                                             int32_t step = 1);

}  // namespace dvr::test
