/*
 * Parses the text that describes a recording and checks it before anything is handed out. The text
 * is first split into a map of keys and values, from which the start, the length and then each
 * piece's two sizes are read. The result is built in a local object, so a refused text leaves the
 * caller's description untouched.
 */
#include "reference/playback_engine/recording_description.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "common/system_time.h"

namespace dvr::engine {

namespace {

std::map<std::string, std::string, std::less<>> Lines(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The last line may lack its newline; end is then the text's size, and the min keeps the cut
    // inside the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t equals = line.find('=');
    // Lines without '=' are skipped, and emplace keeps the first value of a repeated key.
    if (equals != std::string_view::npos) values.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  return values;
}

std::optional<uint64_t> Number(const std::map<std::string, std::string, std::less<>>& values, const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  uint64_t value = 0;
  const char* first = found->second.data();
  const char* last = first + found->second.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole value must be digits: "12x", "-1", an empty value or one too large for 64 bits gives
  // nullopt.
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

bool ReadStart(const std::string& text, SYSTEMTIME* start) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) return false;
  // Bounds the fields before they are converted; whether they form a real date is checked
  // afterwards.
  for (const int field : {year, month, day, hour, minute, second}) {
    if (field < 0 || field > 9999) return false;
  }
  const SYSTEMTIME time = MakeSystemTime(year, month, day, hour, minute, second);
  if (!IsValidSystemTime(time)) return false;
  *start = time;
  return true;
}

}  // namespace

uint64_t RecordingDescription::TotalBytes() const {
  uint64_t total = 0;
  for (const PieceSizes& piece : pieces) total += piece.kmx + piece.idx;
  return total;
}

bool ParseRecordingDescription(std::string_view text, RecordingDescription* description) {
  const auto values = Lines(text);
  RecordingDescription parsed;
  const auto start = values.find("Start");
  if (start == values.end() || !ReadStart(start->second, &parsed.start)) return false;
  const auto seconds = Number(values, "Seconds");
  const auto pieces = Number(values, "Pieces");
  // At most 366 days, 31,622,400 seconds, which fits the int below.
  if (!seconds || *seconds > 366 * 86400u || !pieces || *pieces < 1 || *pieces > kMaxDownloadPieces) return false;
  parsed.seconds = static_cast<int>(*seconds);
  for (uint64_t i = 0; i < *pieces; ++i) {
    // Pieces count from 0, so Pieces=2 needs Piece0.Kmx, Piece0.Idx, Piece1.Kmx and Piece1.Idx.
    const std::string piece = "Piece" + std::to_string(i);
    const auto kmx = Number(values, piece + ".Kmx");
    const auto idx = Number(values, piece + ".Idx");
    if (!kmx || !idx || *kmx > kMaxDownloadFileBytes || *idx > kMaxDownloadFileBytes) return false;
    parsed.pieces.push_back({*kmx, *idx});
  }
  *description = std::move(parsed);
  return true;
}

}  // namespace dvr::engine
