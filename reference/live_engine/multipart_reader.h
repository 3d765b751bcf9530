// The parts of a multipart/x-mixed-replace body (an MJPEG stream), read as
// the bytes arrive. Every part must carry Content-Length; the device clock
// of a part comes from its X-Device-Time header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dvr_types.h"

namespace dvr::live_engine {

// Longest header block of one part.
inline constexpr std::size_t kMaxPartHeaderBytes = 8 * 1024;
// Largest part body (a JPEG picture) accepted.
inline constexpr std::size_t kMaxPartBytes = 8 * 1024 * 1024;
// Bytes skipped while looking for a boundary line before the stream is
// taken as broken.
inline constexpr std::size_t kMaxBytesBeforeBoundary = 64 * 1024;

struct MultipartPart {
  std::span<const uint8_t> body;
  std::optional<SYSTEMTIME> device_time;
};

// The boundary parameter of a multipart Content-Type; empty when absent.
std::string MultipartBoundary(std::string_view content_type);

// "YYYY-MM-DD HH:MM:SS.mmm" (milliseconds optional), with the day of the
// week filled; nullopt for any other text or an impossible date.
std::optional<SYSTEMTIME> ParseDeviceTime(std::string_view text);

class MultipartReader {
 public:
  using PartSink = std::function<void(const MultipartPart& part)>;
  explicit MultipartReader(std::string boundary);

  // Takes the next bytes of the body; calls sink for every part completed
  // (the part's bytes lie in bytes itself when they hold it whole after a
  // part boundary, else in the reader's own buffer; valid during the call).
  // False once the body breaks the format (no boundary where one must be, a
  // part without or above the length limits); the reader then stays failed.
  bool Feed(const uint8_t* bytes, std::size_t size, const PartSink& sink);

 private:
  enum class State { kBoundary, kHeaders, kBody, kFailed };
  bool Step(const PartSink& sink, bool* progressed);
  bool TakeLine(std::string_view* line);
  bool ReadHeaderLine(std::string_view line);

  std::string boundary_line_;
  std::string bare_boundary_line_;
  State state_ = State::kBoundary;
  std::vector<uint8_t> pending_;     // bytes left over from earlier pieces
  std::span<const uint8_t> view_;    // during Feed: pending_, or the new bytes when nothing was left over
  std::size_t consumed_ = 0;         // bytes of view_ (between Feeds, of pending_) already used
  std::size_t skipped_ = 0;   // bytes skipped looking for a boundary
  std::optional<std::size_t> content_length_;
  std::optional<SYSTEMTIME> device_time_;
  std::size_t header_bytes_ = 0;
};

}  // namespace dvr::live_engine
