// Fuzzes the playback engine's reading of a device's description of a
// recording (the first reply of a download): whatever the device sends, the
// reader either refuses it or gives a start that is a valid date-time and
// between 1 and the most pieces, none larger than the largest file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/system_time.h"
#include "reference/playback_engine/recording_description.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dvr::engine;
  RecordingDescription description;
  if (!ParseRecordingDescription(std::string_view(reinterpret_cast<const char*>(data), size), &description)) return 0;
  Check(dvr::IsValidSystemTime(description.start) != 0);
  Check(description.seconds >= 0);
  Check(!description.pieces.empty() && description.pieces.size() <= static_cast<std::size_t>(kMaxDownloadPieces));
  for (const PieceSizes& piece : description.pieces) {
    Check(piece.kmx <= kMaxDownloadFileBytes && piece.idx <= kMaxDownloadFileBytes);
  }
  Check(description.TotalBytes() <= 2 * kMaxDownloadFileBytes * description.pieces.size());
  return 0;
}
