// Reading the fields of records that hosts and the live library hand to the
// exports, by byte offset. Records come as untyped bytes and may be
// unaligned, so numbers and times are copied out, never read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dvr_types.h"

namespace keepbook {

// The text of a fixed-width field: its bytes up to the first NUL, or the
// whole field when it holds none. Never reads past the field.
inline std::string_view FieldText(const void* record, std::size_t offset, std::size_t width) {
  const char* field = static_cast<const char*>(record) + offset;
  return std::string_view(field, strnlen(field, width));
}

inline SYSTEMTIME FieldTime(const void* record, std::size_t offset) {
  SYSTEMTIME time;
  std::memcpy(&time, static_cast<const unsigned char*>(record) + offset, sizeof time);
  return time;
}

template <typename Number>
Number FieldNumber(const void* record, std::size_t offset) {
  Number number;
  std::memcpy(&number, static_cast<const unsigned char*>(record) + offset, sizeof number);
  return number;
}

}  // namespace keepbook
