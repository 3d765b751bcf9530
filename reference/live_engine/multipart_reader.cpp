/*
 * Cuts a multipart stream that arrives in pieces of any size into its parts and hands each to a
 * sink with its device time, if it has one. Feed lays out the unread bytes as view_ and repeats
 * Step until it makes no more progress; Step goes from boundary to headers to body and back,
 * advancing consumed_. A failure is final: Feed returns false from then on.
 */
#include "reference/live_engine/multipart_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "common/date_time.h"
#include "common/system_time.h"

namespace dvr::live_engine {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Finds the parameter in any letter case: boundary=abc; x=1 and boundary="abc" both give abc. A
// quoted value without its closing quote runs to the end of the text. Empty when there is no such
// parameter.
std::string MultipartBoundary(std::string_view content_type) {
  constexpr std::string_view kParameter = "boundary=";
  for (std::size_t at = 0; at + kParameter.size() <= content_type.size(); ++at) {
    if (!EqualsIgnoringCase(content_type.substr(at, kParameter.size()), kParameter)) continue;
    std::string_view value = content_type.substr(at + kParameter.size());
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
      return std::string(value.substr(0, value.find('"')));
    }
    return std::string(Trim(value.substr(0, value.find(';'))));
  }
  return {};
}

std::optional<SYSTEMTIME> ParseDeviceTime(std::string_view text) {
  const std::string line(Trim(text));
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  int used = 0;
  // used marks where reading stopped: 19 after full-width seconds, 23 when a fraction such as .250
  // follows. Comparing it with the line's length rejects trailing text, even a lone point after
  // the seconds.
  const int fields = std::sscanf(line.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%n.%3u%n", &year, &month, &day, &hour,
                                 &minute, &second, &used, &millisecond, &used);
  if (fields < 6 || static_cast<std::size_t>(used) != line.size()) return std::nullopt;
  const SYSTEMTIME time = MakeSystemTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                        static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
                                        static_cast<int>(millisecond));
  if (!IsValidSystemTime(time)) return std::nullopt;
  SYSTEMTIME with_weekday{};
  if (!DateTimeToSystemTime(DateTimeFromSystemTime(time), &with_weekday)) return std::nullopt;
  if (with_weekday.wDay != time.wDay) return std::nullopt;  // 31 April and the like
  return with_weekday;
}

// Some servers already put the dashes into the parameter. For "--abc" the first line to match is
// "----abc" and the second "--abc", so both habits are understood. boundary_line_ must be
// initialised first, since the move empties boundary.
MultipartReader::MultipartReader(std::string boundary)
    : boundary_line_("--" + boundary), bare_boundary_line_(std::move(boundary)) {}

bool MultipartReader::Feed(const uint8_t* bytes, std::size_t size, const PartSink& sink) {
  if (state_ == State::kFailed) return false;
  // With nothing left over, the new bytes are read where they are, so a part
  // they hold whole reaches sink without a copy; only what a later piece must
  // complete is kept.
  const bool buffered = consumed_ < pending_.size();
  if (buffered) {
    // Moves the unread rest to the front only once at least half is used up: with 600 of 1000
    // bytes consumed, 400 are moved. The bytes moved thus never outnumber those dropped.
    if (consumed_ * 2 >= pending_.size()) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed_));
      consumed_ = 0;
    }
    pending_.insert(pending_.end(), bytes, bytes + size);
    // Taken after the insert, which may move the vector's memory.
    view_ = std::span<const uint8_t>(pending_);
  } else {
    pending_.clear();
    consumed_ = 0;
    view_ = std::span<const uint8_t>(bytes, size);
  }
  bool progressed = true;
  while (progressed) {
    progressed = false;
    if (!Step(sink, &progressed)) {
      state_ = State::kFailed;
      pending_.clear();
      view_ = {};
      return false;
    }
  }
  if (!buffered) {
    // view_ still points at the caller's bytes here, which may be gone after the return, so the
    // unread rest is copied.
    pending_.assign(view_.begin() + static_cast<std::ptrdiff_t>(consumed_), view_.end());
    consumed_ = 0;
  }
  view_ = {};
  return true;
}

// Without a newline consumed_ stays put, and the next Feed reads the line again from its start.
// The line given out points into view_ and carries no line ending.
bool MultipartReader::TakeLine(std::string_view* line) {
  const auto begin = view_.begin() + static_cast<std::ptrdiff_t>(consumed_);
  const auto newline = std::find(begin, view_.end(), uint8_t{'\n'});
  if (newline == view_.end()) return false;
  std::string_view text(reinterpret_cast<const char*>(view_.data() + consumed_),
                        static_cast<std::size_t>(newline - begin));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  consumed_ += static_cast<std::size_t>(newline - begin) + 1;
  *line = text;
  return true;
}

bool MultipartReader::ReadHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;  // not a header; ignored
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Length")) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // The whole value must be a number in range: an empty value, "12a" or one too large for size_t
    // fails the stream, because the end of the body could not be known. A malformed device time
    // merely leaves the part without one.
    if (error != std::errc() || end != value.data() + value.size()) return false;
    content_length_ = length;
  } else if (EqualsIgnoringCase(name, "X-Device-Time")) {
    device_time_ = ParseDeviceTime(value);
  }
  return true;
}

// Does one step of the state machine. False means the stream is broken; true with progressed unset
// means that more bytes are needed. The limits also apply to a line still lacking its newline, so
// a stream without newlines cannot grow the buffer endlessly.
bool MultipartReader::Step(const PartSink& sink, bool* progressed) {
  const std::size_t available = view_.size() - consumed_;
  std::string_view line;
  switch (state_) {
    case State::kBoundary:
      if (!TakeLine(&line)) return available <= kMaxBytesBeforeBoundary;
      *progressed = true;
      if (line == boundary_line_ || line == bare_boundary_line_) {
        state_ = State::kHeaders;
        content_length_.reset();
        device_time_.reset();
        header_bytes_ = 0;
        skipped_ = 0;
        return true;
      }
      // The line end after a body arrives here as an empty line and counts as 1. A closing
      // "--abc--" matches neither boundary line and is skipped as well.
      skipped_ += line.size() + 1;
      return skipped_ <= kMaxBytesBeforeBoundary;
    case State::kHeaders:
      if (!TakeLine(&line)) return available <= kMaxPartHeaderBytes;
      *progressed = true;
      header_bytes_ += line.size() + 1;
      if (header_bytes_ > kMaxPartHeaderBytes) return false;
      if (!line.empty()) return ReadHeaderLine(line);
      if (!content_length_ || *content_length_ > kMaxPartBytes) return false;
      state_ = State::kBody;
      return true;
    case State::kBody:
      if (available < *content_length_) return true;
      // The part's bytes lie in view_, so the sink must copy whatever it needs after it returns.
      sink(MultipartPart{view_.subspan(consumed_, *content_length_), device_time_});
      consumed_ += *content_length_;
      state_ = State::kBoundary;
      *progressed = true;
      return true;
    case State::kFailed:
      return false;
  }
  return false;
}

}  // namespace dvr::live_engine
