// A reply line as a NUL-terminated text, for the fixed formats that are
// read with sscanf.
#pragma once

#include <string>
#include <string_view>

namespace dvr::devconfig {

class LineText {
 public:
  explicit LineText(std::string_view line) : text_(line) {}
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace dvr::devconfig
