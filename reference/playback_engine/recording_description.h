// The device's description of a recording (the first reply of a download):
// "Key=Value" lines giving its start, length and the sizes of each piece's
// ".kmx" and ".idx" files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dvr_types.h"

namespace dvr::engine {

// The most pieces, and the largest file, a description may give.
inline constexpr int kMaxDownloadPieces = 10000;
inline constexpr uint64_t kMaxDownloadFileBytes = uint64_t{1} << 34;

struct PieceSizes {
  uint64_t kmx = 0;
  uint64_t idx = 0;
};

struct RecordingDescription {
  SYSTEMTIME start{};
  int seconds = 0;
  std::vector<PieceSizes> pieces;

  uint64_t TotalBytes() const;
};

// false when a key is missing or a value is out of range.
bool ParseRecordingDescription(std::string_view text, RecordingDescription* description);

}  // namespace dvr::engine
