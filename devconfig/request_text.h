// A configuration request URL built in a bounded buffer. A request that
// would not fit, or that would carry a value able to add a parameter or end
// the request early ("&", "#", a carriage return, a line feed or any other
// control character), is refused as a whole: the builder records the
// refusal and the caller sends nothing.
#pragma once

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace dvr::devconfig {

// Capacities, including the NUL: every request fits the URL buffer, except
// the items of the configuration change and the picture adjustment.
inline constexpr std::size_t kRequestUrlCapacity = 1024;
inline constexpr std::size_t kConfigItemsRequestCapacity = 10240;
inline constexpr std::size_t kPictureAdjustRequestCapacity = 4096;

// True when text may stand as a value in a request.
bool IsSafeRequestValue(std::string_view text);

class RequestText {
 public:
  explicit RequestText(std::size_t capacity = kRequestUrlCapacity);

  // Appends the printf-formatted text; a text that does not fit refuses
  // the request.
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The value of a host text field of width bytes (read up to its first NUL
  // or its width), for a "%s" of Append. An unsafe value refuses the
  // request. The text lives as long as this object.
  const char* Value(const char* field, std::size_t width);
  template <std::size_t Width>
  const char* Value(const char (&field)[Width]) {
    return Value(field, Width);
  }

  // As Value, for a field that must hold its NUL within its width: a field
  // without one holds a text too long for it and refuses the request rather
  // than send it cut.
  template <std::size_t Width>
  const char* TerminatedValue(const char (&field)[Width]) {
    if (strnlen(field, Width) == Width) refused_ = true;
    return Value(field, Width);
  }

  // Refuses the request (a value outside what the command accepts).
  void Refuse() { refused_ = true; }

  bool refused() const { return refused_; }
  bool Contains(std::string_view part) const { return std::string_view(text_).find(part) != std::string_view::npos; }
  // The URL; meaningful only when not refused.
  const std::string& url() const { return text_; }
  std::size_t capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::string text_;
  std::deque<std::string> values_;
  bool refused_ = false;
};

}  // namespace dvr::devconfig
