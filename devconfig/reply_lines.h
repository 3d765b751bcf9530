// The lines of a reply: split at line feeds, empty lines dropped. A reply
// is handled as text: it ends at its first NUL byte, if any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace dvr::devconfig {

class ReplyLines {
 public:
  ReplyLines(const char* reply, int32_t length);

  // The next non-empty line without its line feed, or nothing at the end.
  std::optional<std::string_view> Next() {
    while (!rest_.empty()) {
      const void* found = std::memchr(rest_.data(), '\n', rest_.size());
      const std::size_t end =
          found == nullptr ? rest_.size() : static_cast<std::size_t>(static_cast<const char*>(found) - rest_.data());
      const std::string_view line = rest_.substr(0, end);
      rest_.remove_prefix(found == nullptr ? end : end + 1);
      if (!line.empty()) return line;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

// Reads the two status lines. Returns 1 when the first begins with "0" and
// the second with "OK" (any case); the number the first line begins with
// when it does not begin with "0" (0 when there is none); 0 with a trace
// when the "OK" line is missing. `lines` is left at the first value line.
int32_t ReadStatusLines(ReplyLines& lines);

}  // namespace dvr::devconfig
